#pragma once
// Texts for the media libraries' error codes, in one place so that a failure reads the same wherever it
// happens: the probe, the conversion engine, the player and the picture writer.
#include <string>

namespace media {

// Our own codes for an input that is not a regular file: opening one could block for ever (a FIFO with
// no writer, a device) or read without end. The texts say which kind it is.
inline constexpr int kErrorInputIsFifo = -0x7646'0001;
inline constexpr int kErrorInputIsSocket = -0x7646'0002;
inline constexpr int kErrorInputIsDevice = -0x7646'0003;

// "Error number <code> occurred": the text for a code nothing else describes.
std::string ErrorNumberText(int AErrorCode);
// The libraries' own description of a code ("No space left on device"), else the system's for an errno
// code; ErrorNumberText only for a code neither knows.
std::string AVErrorString(int AErrorCode);
// The classic text of a failed open for the common codes ("Unknown format", "I/O error", ...), the errno
// values older library generations returned included; nullptr for any other code.
const char* ClassicOpenErrorText(int AErrorCode);
// "<file name>: <text>" of a failed open in the engine and the player: the classic text, else the
// libraries' description (so "Permission denied" reads as such, not as a bare number).
std::string OpenErrorMessage(const std::string& AFileName, int AErrorCode);
// "<file name>: <text>" of the probe: the same as OpenErrorMessage, so every command reads alike.
std::string AVErrorText(const std::string& AFileName, int AErrorCode);

}  // namespace media
