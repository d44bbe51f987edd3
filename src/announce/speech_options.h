// The two speech options, both off by default: then every LED and
// assignment-display message the DAW sends is spoken, repeats included, and
// a strip's new text is not. app/speech_options.h keeps them in the
// registry and sets them in a dialog.
#pragma once

struct SpeechOptions {
  // An LED or assignment-display message that changes nothing is not
  // spoken, and an empty text is never handed to a reader.
  bool speakChangesOnly = false;
  // The DAW's new text for a strip whose control is in use is spoken.
  bool speakValues = false;
};
