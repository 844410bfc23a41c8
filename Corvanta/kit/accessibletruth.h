#pragma once

// Qt Quick 6.4 tells a screen reader three things that are not so: every item
// is enabled, even a control the user cannot press; each item of a menu bar is
// itself a menu bar; and a slider, dial or spin box runs from 0 to 0. It also
// leaves two names out: a popup's frame, which has the focus as a sheet or an
// alert opens (`Accessible` cannot be attached to a Popup in 6.4), and each
// row of its own file dialog. A password field is worse: its text interface and
// value read out what was typed, and, once a reader runs as its echo mode is
// set, its name is dropped.
// installAccessibleTruth() puts a thin interface in front of Qt Quick's own one
// for every item that corrects just these answers; all else (names, actions,
// text, the value and its step, the tree) is Qt Quick's own.
//
// Idempotent; installKit() calls it. Once installed, a disabled item reads
// QAccessible::State::disabled, a MenuBarItem reads QAccessible::MenuItem and a
// control's `from` and `to` are its minimum and maximum value; a ProgressBar
// offers its `value`, `from` and `to` as current, minimum and maximum value
// and reads its value as "43 percent" (QAccessible::Value); a popup's frame
// is named as its content item is (a kit sheet's heading), else by its title,
// and a file dialog's row by its file's name. A field that hides its text
// (echo mode other than Normal) keeps its name, reads
// QAccessible::State::passwordEdit (AT-SPI's password text role) and tells
// every text read as its mask: the mask character once per character typed,
// or nothing for NoEcho. Qt Quick's own interface of a text field is kept out
// of Qt's interface cache, so the platform's bridge serves no object of the
// field but the one in front.
void installAccessibleTruth();
