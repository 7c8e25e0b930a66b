#pragma once

#include "station_settings.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace qav1 {

// "Station…": the station's callsign and position, the satellite's NORAD ID, "Share
// received frames with SatNOGS", SatNOGS DB's address and the token file. OK is offered
// only while the callsign is empty or one that may be sent.
class StationDialog : public QDialog {
public:
    StationDialog(QWidget* parent, const StationSettings& station);

    // The settings as the dialog holds them now.
    StationSettings Station() const;

private:
    void Check();

    QLineEdit* callsign_;
    QCheckBox* positionKnown_;
    QDoubleSpinBox* latitude_;
    QDoubleSpinBox* longitude_;
    QSpinBox* noradId_;
    QCheckBox* share_;
    QLineEdit* dbUrl_;
    QLineEdit* tokenFile_;
    QLineEdit* sidsUrl_;
    QDialogButtonBox* buttons_;
};

}  // namespace qav1
