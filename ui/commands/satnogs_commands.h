#pragma once

#include "station_settings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class QAction;
class QSettings;

namespace qav1 {

class ArchiveCommand;
class OnDisplay;
class MainWindow;

// "File" > "Pull from SatNOGS…", "Share with SatNOGS…" (the station's settings, then
// "Share now") and "Station…". Both work on the archive on display, on a thread of their
// own (with its own HTTP exchange and archive connection), so that the window keeps
// answering; their progress goes to the status line, Esc stops them, and the archive on
// display grows with each page pulled, at the record shown.
class SatnogsCommands : public QObject {
    Q_OBJECT

public:
    // settings, when given, keep the station from one start to the next.
    SatnogsCommands(MainWindow& window, ArchiveCommand& archive, const OnDisplay& display, QSettings* settings);
    ~SatnogsCommands() override;

    // Puts the commands into the "File" menu, before its last action ("Exit").
    void AddToMenu();

    // "Pull from SatNOGS…": the station dialog while the satellite is not set, then Pull.
    void RunPull();
    // "Share with SatNOGS…": the station dialog (sharing is turned on there), then ShareNow.
    void RunShare();
    // Pulls SatNOGS DB's frames of the satellite into the archive on display.
    void Pull();
    // Sends the station's receptions in the archive on display that SatNOGS has not taken.
    void ShareNow();
    // Esc: the run stops at its next look (a tenth of a second at most).
    void Cancel();
    bool IsRunning() const { return worker_.joinable() && !finished_; }

    const StationSettings& Station() const { return station_; }
    void SetStation(const StationSettings& station);

    QAction* PullAction() const { return pullAction_; }
    QAction* ShareAction() const { return shareAction_; }
    QAction* ShareNowAction() const { return shareNowAction_; }
    QAction* StationAction() const { return stationAction_; }

signals:
    // A run has ended; its last words are on the status line.
    void Finished();

private:
    // The station dialog; false when cancelled.
    bool EditStation();
    // Starts work on a thread of its own, unless one is running or no archive is shown.
    void Start(const QString& what, std::function<QString()> work);
    // From the worker: says the text on the status line (on the window's thread).
    void Say(const QString& text);
    // From the worker: the archive has new records; shown at the same record once the
    // window reads nothing else.
    void ArchiveGrew();
    void Ended(const QString& words);
    // The run's last words on the status line, once no reload is under way.
    void Conclude();

    MainWindow& window_;
    ArchiveCommand& archive_;
    const OnDisplay& display_;
    QSettings* settings_;
    StationSettings station_;
    QAction* pullAction_;
    QAction* shareAction_;
    QAction* shareNowAction_;
    QAction* stationAction_;
    std::atomic<bool> stop_{false};
    bool finished_ = true;
    bool grew_ = false;
    bool reloading_ = false;
    QString lastWords_;
    std::thread worker_;
};

}  // namespace qav1
