/*
 * Builds one horizontal row of two labels owned by owner and appends it to layout. The record
 * label takes the stretch, which pushes the reception time to the row's right end.
 */
#include "record_heading.h"

#include <QBoxLayout>
#include <QLabel>

namespace qav1 {

RecordHeading AddRecordHeading(QWidget* owner, QBoxLayout* layout)
{
    RecordHeading heading;
    auto* row = new QHBoxLayout;
    heading.record = new QLabel(owner);
    heading.record->setObjectName(QStringLiteral("Record"));
    heading.receptionTime = new QLabel(owner);
    heading.receptionTime->setObjectName(QStringLiteral("ReceptionTime"));
    heading.receptionTime->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(heading.record, 1);
    row->addWidget(heading.receptionTime);
    layout->addLayout(row);
    return heading;
}

}  // namespace qav1
