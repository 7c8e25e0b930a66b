#pragma once

// What the tests that picture the windows share: the shipped sample decoded as "Open"
// would, and the pictures saved only when asked for.

#include "decode_run.h"

#include <QImage>
#include <QString>

namespace qav1::testsupport {

// Decodes the capture into decoder as "Open" does, but writes no export.
RunResult DecodeWithoutExport(DecoderState& decoder, const QString& capturePath,
                              RawFrameStore* rawFrames = nullptr);

// Saves picture as fileName in the folder QAV1_SCREENSHOT_DIR names, and only when it is
// set: the test command itself writes no picture anywhere, the source tree least of all.
// The empty text, or what went wrong.
QString SaveScreenshotWhenAsked(const QImage& picture, const QString& fileName);

}  // namespace qav1::testsupport
