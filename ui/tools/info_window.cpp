#include "info_window.h"

#include "fitted_font.h"
#include "qav1_version.h"
#include "svg_picture.h"
#include "window_style.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>

namespace qav1 {
namespace {

const QColor kBackground(224, 224, 224);
const QColor kLinkColour(0, 0, 255);

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& where)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(where);
    return label;
}

// Looks like a link and does nothing when clicked.
void StyleAsLink(QLabel* label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLinkColour);
    label->setPalette(palette);
}

}  // namespace

InfoWindow::InfoWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    // The program's icon, the same as the main window's.
    if (parent != nullptr)
        setWindowIcon(parent->windowIcon());
    setFont(FormFont(8.25));
    // Its own light grey, so its own dark text: a dark scheme's light text would not show.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(Px(5205), Px(2730));

    CreateTexts();
    CreateVersionBox();
    CreatePicture();

    // The window's load: its only behaviour.
    versionLine_->setText(VersionText());

    // A text that the window's font would cut is set narrower.
    for (QLabel* label : findChildren<QLabel*>()) FitLabel(*label, label->font());

    // Esc closes it, as it closes every tool window of the program.
    auto* close = new QAction(this);
    close->setObjectName(QStringLiteral("CloseAction"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // The whole window: it holds nothing that takes the focus.
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

QString InfoWindow::VersionText()
{
    return QStringLiteral("Version ") + QLatin1StringView(kVersionText) + QStringLiteral("    (")
         + QLatin1StringView(kReleaseDateText) + QStringLiteral(")");
}

void InfoWindow::CreateTexts()
{
    AddLabel(this, "Title", QStringLiteral("QAV-1 Telemetry Decoder"), TwipsRect(120, 120, 4695, 375))
        ->setFont(FormFont(13.5));
    AddLabel(this, "Suite", QStringLiteral("QAV-1 ground-station tools"), TwipsRect(120, 600, 3015, 255));

    QLabel* shortLine = AddLabel(this, "Licence", QStringLiteral("Freeware"), TwipsRect(120, 960, 735, 255));
    shortLine->setFont(FormFont(8.25, true));
    QPalette black = shortLine->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    shortLine->setPalette(black);

    AddLabel(this, "HomepageCaption", QStringLiteral("Homepage:"), TwipsRect(120, 2160, 855, 255));
    StyleAsLink(AddLabel(this, "Homepage", QStringLiteral("see the README"), TwipsRect(1080, 2160, 1815, 255)));
    AddLabel(this, "EmailCaption", QStringLiteral("e-mail:"), TwipsRect(120, 2400, 615, 255));
    StyleAsLink(AddLabel(this, "Email", QStringLiteral("qav1@example.org"), TwipsRect(1080, 2400, 1815, 255)));
}

void InfoWindow::CreateVersionBox()
{
    versionBox_ = new QGroupBox(this);
    versionBox_->setObjectName(QStringLiteral("VersionBox"));
    versionBox_->setGeometry(TwipsRect(120, 1320, 3375, 615));
    versionLine_ = AddLabel(versionBox_, "VersionLine", QString(), TwipsRect(120, 240, 3135, 255));
    versionLine_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void InfoWindow::CreatePicture()
{
    // The renderer fills the widget, so the picture is stretched to the element.
    auto* picture = new SvgPicture(QStringLiteral(":/qav1/tools/satellite.svg"), this);
    picture->setObjectName(QStringLiteral("Picture"));
    picture->setGeometry(TwipsRect(3480, 120, 1905, 2490));
}

}  // namespace qav1
