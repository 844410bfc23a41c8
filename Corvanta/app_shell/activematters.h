#pragma once

#include "records.h"

#include <QList>

// The active matters (status exactly "active"), most recently active first.
// A matter's activity is the latest lastMessageAt among its conversations
// (conversations without one do not count; createdAt of a conversation is never
// used). Matters with activity come first, later activity first; then the
// matters without, later createdAt first. The sort is stable: ties keep the
// order of `matters`.
QList<Matter> activeMattersByRecency(const QList<ChatSession> &sessions, const QList<Matter> &matters);
