#pragma once
// Whether a key is held down right now. Qt can report the modifier keys but not
// the state of an arbitrary key, so an application-wide event filter follows the
// presses and releases that reach the program.

// Starts following the keys (idempotent); the host calls it at start.
void InstallKeyStateTracking();
void UninstallKeyStateTracking();
bool KeyStateTrackingInstalled();

// True while the key (a Qt::Key value) is held down. Keys pressed before the
// tracking started, or while another program had the focus, are not known.
bool IsKeyDown(int qtKey);
