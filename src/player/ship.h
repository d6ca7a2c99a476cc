#pragma once
// The player's one ship: its moves, its invulnerability and its death.
#include "records/ship_record.h"

// A continue: the ship back in place, whole and invulnerable from this frame, with its start
// values; its flame, graze box, EASY guard and shots stay as they were.
void PlaceShipAtStart();

// Once per frame: moves and banks the ship by InputState and keeps it on the playfield.
void MovePlayerShip();
// Ends the invulnerability after a hit or a continue.
void UpdateInvulnerability();
// Runs the dying ship to its destruction.
void UpdateShipDeath();
