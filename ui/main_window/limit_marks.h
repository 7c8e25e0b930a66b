#pragma once

#include "entry_limits.h"

#include <QColor>
#include <QString>

namespace qav1 {

// How a value outside its limits looks wherever it is shown (value box, All Entries):
// a background of its class, a text colour that reads on it whatever the colour scheme,
// and a mark that tells the class without colour: a filled triangle for red, an open one
// for yellow, pointing down below the range and up above it.
struct LimitLook {
    QColor background;  // invalid for Inside
    QColor text;        // invalid for Inside
    QString mark;       // empty for Inside
};

LimitLook LookOf(LimitClass c);

// A limit as the file writes it: the shortest text that reads back as the number ("8.4").
QString LimitNumberText(double limit);

// What a value of class c has crossed, for a tooltip: "above the red high limit 8.4 V";
// empty for Inside.
QString LimitNote(const EntryLimits& limits, LimitClass c, const QString& unit);

// An entry's limits in one line: "red below 7.4, yellow below 8.1, yellow above 8.35,
// red above 8.4" (the sides set only); empty for none.
QString LimitsSummary(const EntryLimits& limits);

}  // namespace qav1
