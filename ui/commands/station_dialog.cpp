/*
 * Builds the Station dialog from a StationSettings and reads it back. The constructor fills a form
 * of line edits, spin boxes and check boxes with the given values. Check keeps OK and the position
 * boxes in step with the callsign and the "Position known" box. Station collects the fields into
 * new settings, leaving the position unset when that box is off.
 */
#include "station_dialog.h"

#include "satnogs_pull.h"
#include "satnogs_share.h"
#include "sids_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace qav1 {

namespace {

// A spin box for degrees within ±limit at four decimals; an unset value shows as 0, and the
// "Position known" box then decides whether it is used.
QDoubleSpinBox* DegreesBox(QWidget* parent, double limit, std::optional<double> value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(-limit, limit);
    box->setDecimals(4);
    box->setValue(value.value_or(0));
    return box;
}

QLineEdit* TextBox(QWidget* parent, const QString& text, const QString& placeholder, const char* name)
{
    auto* box = new QLineEdit(text, parent);
    box->setPlaceholderText(placeholder);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

StationDialog::StationDialog(QWidget* parent, const StationSettings& station) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Station"));
    setObjectName(QStringLiteral("StationDialog"));
    auto* form = new QFormLayout(this);
    callsign_ = TextBox(this, station.callsign, QStringLiteral("DL0ABC"), "Callsign");
    positionKnown_ = new QCheckBox(QStringLiteral("Position known"), this);
    // The position counts as known only when both latitude and longitude are set; one alone leaves
    // the box unchecked.
    positionKnown_->setChecked(station.latitude && station.longitude);
    latitude_ = DegreesBox(this, 90, station.latitude);
    latitude_->setObjectName(QStringLiteral("Latitude"));
    latitude_->setSuffix(QStringLiteral("\u00B0 N"));
    longitude_ = DegreesBox(this, 180, station.longitude);
    longitude_->setObjectName(QStringLiteral("Longitude"));
    longitude_->setSuffix(QStringLiteral("\u00B0 E"));
    noradId_ = new QSpinBox(this);
    noradId_->setObjectName(QStringLiteral("NoradId"));
    // 0, the spin box's minimum, shows the special text "not set", as noradId 0 means in the
    // settings; the upper bound stays within int for the cast below.
    noradId_->setRange(0, 999'999'999);
    noradId_->setSpecialValueText(QStringLiteral("not set"));
    noradId_->setValue(static_cast<int>(station.noradId));
    share_ = new QCheckBox(QStringLiteral("Share received frames with SatNOGS"), this);
    share_->setObjectName(QStringLiteral("ShareFrames"));
    share_->setChecked(station.shareFrames);
    dbUrl_ = TextBox(this, station.dbUrl, QString::fromLatin1(kSatnogsDbUrl), "DbUrl");
    // The placeholders show what an empty field falls back to: the public DB address, the
    // environment's token, the SiDS endpoint.
    tokenFile_ = TextBox(this, station.tokenFile, QStringLiteral("the environment's SATNOGS_DB_TOKEN"), "TokenFile");
    sidsUrl_ = TextBox(this, station.sidsUrl, QString::fromLatin1(kSatnogsSidsUrl), "SidsUrl");
    form->addRow(QStringLiteral("Callsign:"), callsign_);
    form->addRow(QString(), positionKnown_);
    form->addRow(QStringLiteral("Latitude:"), latitude_);
    form->addRow(QStringLiteral("Longitude:"), longitude_);
    form->addRow(QStringLiteral("NORAD ID:"), noradId_);
    form->addRow(QString(), share_);
    form->addRow(QStringLiteral("SatNOGS DB URL:"), dbUrl_);
    form->addRow(QStringLiteral("Token file:"), tokenFile_);
    form->addRow(QStringLiteral("SiDS URL:"), sidsUrl_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the callsign and the position box affect OK and the enabled boxes, so only they are
    // connected to Check; the call below sets the starting state.
    connect(callsign_, &QLineEdit::textChanged, this, &StationDialog::Check);
    connect(positionKnown_, &QCheckBox::toggled, this, &StationDialog::Check);
    Check();
}

void StationDialog::Check()
{
    const QString callsign = callsign_->text();
    // An empty callsign is accepted, as a pull needs none; a non-empty one must pass IsCallsign,
    // so a half-typed invalid callsign keeps OK disabled.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(callsign.isEmpty() || IsCallsign(callsign.toStdString()));
    latitude_->setEnabled(positionKnown_->isChecked());
    longitude_->setEnabled(positionKnown_->isChecked());
}

StationSettings StationDialog::Station() const
{
    StationSettings station;
    station.callsign = callsign_->text();
    if (positionKnown_->isChecked()) {
        station.latitude = latitude_->value();
        station.longitude = longitude_->value();
    }
    station.noradId = noradId_->value();
    station.shareFrames = share_->isChecked();
    // The addresses and the token path are trimmed, so spaces alone read as empty and the defaults
    // apply.
    station.dbUrl = dbUrl_->text().trimmed();
    station.tokenFile = tokenFile_->text().trimmed();
    station.sidsUrl = sidsUrl_->text().trimmed();
    return station;
}

}  // namespace qav1
