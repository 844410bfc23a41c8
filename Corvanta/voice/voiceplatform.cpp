#include "voiceplatform.h"

// The interfaces are header-only; this file gives their meta-objects a home.
