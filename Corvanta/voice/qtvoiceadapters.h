#pragma once

// The Qt adapters of the voice platform (voiceplatform.h):
//
//   SpeechEngine   over Qt TextToSpeech: speech-dispatcher where the desktop
//                  has it, else flite, else whatever engine Qt offers
//   AudioPlayback  over QMediaPlayer + QAudioOutput, from memory
//   AudioCapture   over QAudioSource on the default input
//
// Each makes its Qt objects only on first real use, so a process that never
// speaks or records never starts an engine or opens a device.

#include "voiceplatform.h"

#include <memory>

namespace voice {

std::unique_ptr<SpeechEngine> makeQtSpeechEngine();
std::unique_ptr<AudioPlayback> makeQtAudioPlayback();
std::unique_ptr<AudioCapture> makeQtAudioCapture();

}  // namespace voice
