#pragma once

// Enter presses a focused button as Space does. Qt Quick's buttons take only
// Space (and Select); installButtonKeys() makes Return and the keypad's Enter,
// without other modifiers, reach a focused button of any kind as Space, so its
// press, release and `clicked` are Space's own. A checkable button (a check
// box, a switch, a toggle) is left alone: Enter there goes on to the dialog or
// page around it.
//
// Idempotent; installKit() calls it once a QCoreApplication exists.
void installButtonKeys();
