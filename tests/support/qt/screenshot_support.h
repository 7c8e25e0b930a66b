#pragma once

// What the tests that picture the windows share: the shipped sample decoded as "Open"
// would, and the pictures saved only when asked for.

#include "decode_run.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QTimer>

namespace qav1::testsupport {

// Decodes the capture into decoder as "Open" does, but writes no export.
RunResult DecodeWithoutExport(DecoderState& decoder, const QString& capturePath,
                              RawFrameStore* rawFrames = nullptr);

// Saves picture as fileName in the folder QAV1_SCREENSHOT_DIR names, and only when it is
// set: the test command itself writes no picture anywhere, the source tree least of all.
// The empty text, or what went wrong.
QString SaveScreenshotWhenAsked(const QImage& picture, const QString& fileName);

// A dark colour scheme as desktops set it: light text on dark faces.
QPalette DarkScheme();

// The longest stretch in which the window processed no events, as a zero-interval timer
// sees it: from Start to Stop, in milliseconds.
class EventGapProbe {
public:
    EventGapProbe();
    void Start();
    // Stops the probe; the longest gap, the one up to now included.
    double StopMs();

private:
    QTimer timer_;
    QElapsedTimer sinceLast_;
    qint64 longestNs_ = 0;
};

}  // namespace qav1::testsupport
