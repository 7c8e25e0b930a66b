#include "growing_table.h"

#include "entry_chart.h"
#include "main_window.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace qav1 {

bool ShowsLastRecord(const MainWindow& window, std::uint32_t count)
{
    const QScrollBar& navigator = *window.Navigator();
    return count == 0 || navigator.value() >= navigator.maximum();
}

void ShowAddedRecords(MainWindow& window, const RecordTable& records, std::uint32_t before, bool wasOnLast)
{
    const int count = static_cast<int>(std::min<std::uint32_t>(records.Count(), INT_MAX));
    QScrollBar& navigator = *window.Navigator();
    navigator.setEnabled(true);
    if (before == 0) navigator.setMinimum(1);
    navigator.setMaximum(count);
    if (wasOnLast && navigator.value() != count) {
        navigator.setValue(count);  // shows the record and writes the counter
    } else {
        window.WriteCounter(navigator.value());
    }
    window.ExtendPlot();
}

}  // namespace qav1
