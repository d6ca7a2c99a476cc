"""The page's sound in Chromium, on the web build's rendered music: a piece is fetched only when
named, and decodes to exactly the frames pieces.json places its passes and ending by (a decoder
that dropped or added frames would move the loop points); whether the music plays follows the
native library's clock rules for a piece played once, its seek past the end, and fades (a running
fade keeps its pace); the effects decode and play; the player's volumes the engine tells apply
to both."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvweb  # noqa: E402

# The build's table of names (by content) first, as its index.html carries it.
PAGE = """<!doctype html><meta charset="utf-8"><title>sound</title>
<script>globalThis.KvFiles = %s;</script>
<script src="/%s"></script>"""


def main():
    web = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "")
    if not os.path.exists(os.path.join(web, "index.html")):
        raise kvweb.Skip("no web build at %r" % web)
    files = kvweb.build_files(web)
    manifest_path = os.path.join(web, files.get("music/pieces.json", "music/pieces.json"))
    sound = files.get("page/sound.js", "page/sound.js")
    if not os.path.exists(os.path.join(web, sound)) or not os.path.exists(manifest_path):
        raise kvweb.Skip("no web build with its music at %r" % web)
    with open(manifest_path) as f:
        manifest = json.load(f)
    wav = os.path.join(web, "..", "bin", "wav", "00.wav")
    extra = {"/sound-test.html": (PAGE % (json.dumps(files), sound)).encode()}
    if os.path.exists(wav):
        with open(wav, "rb") as f:
            extra["/test/00.wav"] = f.read()
    server = kvweb.StaticServer(web, extra)
    try:
        with kvweb.Browser() as b:
            b.open(server.origin + "/sound-test.html")
            b.wait_for("!!(window.KvPage && KvPage.music.manifest)", 20, "the list of pieces")
            assert b.evaluate("performance.getEntriesByType('resource').filter(e => e.name.endsWith('.ogg')).length") == 0

            # Named, fetched alone.
            b.evaluate("KvPage.musicPrepare('/kv/mid/Edge.mid')")
            b.wait_for("KvPage.soundState().fetched.length === 1", 20)
            assert b.evaluate("KvPage.soundState().fetched") == ["Edge.mid"]

            # Every piece decodes to the frames its places are counted in.
            for name, info in sorted(manifest["pieces"].items()):
                got = b.evaluate("""(async () => {
                    KvPage.musicPrepare('/kv/mid/%s');
                    const buffer = await KvPage.music.decoded.get('%s');
                    return buffer ? [buffer.length, buffer.sampleRate, buffer.numberOfChannels] : null; })()"""
                                 % (name, name), timeout=60)
                assert got == [info["frames"], manifest["rate"], 2], (name, got, info["frames"])
                assert info["length"] <= info["loopStart"] < info["loopEnd"], info
                assert info["frames"] == info["loopEnd"] + manifest["overlap"] + info["ending"], info
            # Only the last pieces stay decoded.
            assert b.evaluate("KvPage.music.decoded.size") <= 2

            once = manifest["pieces"]["2300.mid"]["milliseconds"]
            # Played once from near its end: playing until its last event, then not.
            b.evaluate("KvPage.musicPlay('/kv/mid/2300.mid', 0, %d)" % (once - 400))
            assert b.evaluate("KvPage.musicPlaying()") is True
            b.wait_for("KvPage.soundState().source", 10, "the piece's sound started")
            time.sleep(0.2)
            assert b.evaluate("KvPage.musicPlaying()") is True
            time.sleep(0.4)
            assert b.evaluate("KvPage.musicPlaying()") is False
            # A seek past the end of a piece played once stops it; a looping piece goes round.
            b.evaluate("KvPage.musicPlay('/kv/mid/2300.mid', 0, 0); KvPage.musicSeek(%d)" % (once + 10))
            assert b.evaluate("KvPage.musicPlaying()") is False
            b.evaluate("KvPage.musicPlay('/kv/mid/Edge.mid', 1, 0); KvPage.musicSeek(%d)"
                       % (manifest["pieces"]["Edge.mid"]["milliseconds"] * 3 + 500))
            assert b.evaluate("KvPage.musicPlaying()") is True
            # A fade ends the piece at its end; a second fade does not move that end.
            b.evaluate("KvPage.musicFadeOut(400)")
            time.sleep(0.2)
            b.evaluate("KvPage.musicFadeOut(5000)")
            assert b.evaluate("KvPage.musicPlaying()") is True
            time.sleep(0.35)
            assert b.evaluate("KvPage.musicPlaying()") is False
            assert b.evaluate("KvPage.musicFadeOut(400); KvPage.musicPlaying()") is False

            if "/test/00.wav" in extra:
                b.evaluate("""fetch('/test/00.wav').then(r => r.arrayBuffer()).then(a => {
                    KvPage.effectLoad(1, new Uint8Array(a)); KvPage.effectVolume(1, 92); })""")
                b.wait_for("KvPage.soundState().effects === 1", 10, "the effect decoded")
                b.evaluate("KvPage.effectPlay(1, 0)")
                assert b.evaluate("KvPage.soundState().context") == "running"

            # The player's volumes the engine tells go on top of the slot's volume as the native
            # mixer puts them: (slot * 128 / 100) * (85 * effects / 100) / 128², each step whole;
            # the music's share is its own. Odd values are held to 0..100.
            b.evaluate("KvPage.musicPlay('/kv/mid/Edge.mid', 1, 0)")
            b.wait_for("KvPage.soundState().source", 10, "the piece's sound started")
            for (music_volume, effects), (music_gain, effect_gain) in (
                    ((40, 25), (0.4, (92 * 128 // 100) * (85 * 25 // 100) / 128**2)),
                    ((100, 100), (1.0, (92 * 128 // 100) * 85 / 128**2)),
                    ((-5, 250), (0.0, (92 * 128 // 100) * 85 / 128**2)),
                    ((0, 0), (0.0, 0.0))):
                b.evaluate("KvPage.effectVolume(1, 92);"
                           "KvPage.soundVolumes(%d, %d)" % (music_volume, effects))
                state = b.evaluate("KvPage.soundState()")
                assert abs(state["effectGains"][0] - effect_gain) < 1e-6, (music_volume, effects, state)
                assert abs(state["musicGain"] - music_gain) < 1e-6, (music_volume, effects, state)
            # A piece started after that plays at the music's share.
            b.evaluate("KvPage.soundVolumes(30, 100); KvPage.musicPlay('/kv/mid/2300.mid', 1, 0)")
            b.wait_for("KvPage.soundState().piece === '2300.mid' && KvPage.soundState().source", 10)
            assert abs(b.evaluate("KvPage.soundState().musicGain") - 0.3) < 1e-6
    finally:
        server.close()


if __name__ == "__main__":
    kvweb.run(main)
