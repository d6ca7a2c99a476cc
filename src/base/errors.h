#pragma once
// Run-time errors carry a number and a description, as the game's messages show them.
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

// The system's standard numbers for the cases the game meets.
enum : int32_t {
    kErrFileNotFound = 53,
    kErrInputPastEnd = 62,
    kErrPathFileAccess = 75,
    kErrInvalidPicture = 481,
    kErrDeviceUnavailable = 68,
    kErrInternal = 51,
};

class KvError : public std::runtime_error {
  public:
    KvError(int32_t number, std::string description)
        : std::runtime_error(description), number_(number), description_(std::move(description)) {}
    int32_t Number() const { return number_; }
    const std::string& Description() const { return description_; }

  private:
    int32_t number_;
    std::string description_;
};

// The standard description of an error number ("File not found" for 53, ...).
std::string ErrorDescription(int32_t number);
inline KvError MakeError(int32_t number) {
    return KvError(number, ErrorDescription(number));
}

// A library exception as the game's error: out of memory is 7, anything else an internal error
// with the library's own text.
inline KvError AsKvError(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return MakeError(7);
    return KvError(kErrInternal, std::string("Internal error: ") + e.what());
}

// Thrown after a loading step has shown its message: the program ends at once, saving nothing.
struct LoadingAborted {
    int exitCode = 1;
};

// The Windows line break the game's messages use.
inline constexpr const char* kCrLf = "\r\n";

// The two lines of an error report that say what went wrong.
inline std::string ErrorDescriptionLine(const std::string& description) {
    return "エラー内容 : " + description;
}
inline std::string ErrorNumberLine(int32_t number) {
    return "エラー番号 : " + std::to_string(number);
}

// The last two lines of an error report: "エラー内容 : " with the description, a line break,
// "エラー番号 : " with the number.
inline std::string ErrorDetail(const std::string& description, int32_t number) {
    return ErrorDescriptionLine(description) + kCrLf + ErrorNumberLine(number);
}
// The same two lines with the number first, as the display set-up's message has them.
inline std::string ErrorDetailNumberFirst(const std::string& description, int32_t number) {
    return ErrorNumberLine(number) + kCrLf + ErrorDescriptionLine(description);
}
