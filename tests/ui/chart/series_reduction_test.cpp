// The reduction of a chart's rows to the pieces of line that are drawn.
#include "series_reduction.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace qav1;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Pieces = std::vector<QList<QPointF>>;

// Rows drawn point by point: x is the row number 1..n.
QList<QPointF> Rows(std::initializer_list<std::pair<int, double>> rows)
{
    QList<QPointF> points;
    for (auto [row, value] : rows) points.append(QPointF(row, value));
    return points;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(Pieces)

class SeriesReductionTest : public QObject {
    Q_OBJECT

private slots:
    void fewRowsAreDrawnPointByPoint_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<int>("columns");
        QTest::addColumn<Pieces>("pieces");
        QTest::newRow("no rows") << std::vector<double>{} << 100 << Pieces{};
        QTest::newRow("one row") << std::vector<double>{4.5} << 100 << Pieces{Rows({{1, 4.5}})};
        QTest::newRow("gap in the middle")
            << std::vector<double>{1, 2, kNaN, 4} << 100 << Pieces{Rows({{1, 1}, {2, 2}}), Rows({{4, 4}})};
        QTest::newRow("gaps at both ends and doubled")
            << std::vector<double>{kNaN, 1, kNaN, kNaN, 2, kNaN} << 100 << Pieces{Rows({{2, 1}}), Rows({{5, 2}})};
        QTest::newRow("infinity is a gap too")
            << std::vector<double>{1, kInf, 3, -kInf} << 100 << Pieces{Rows({{1, 1}}), Rows({{3, 3}})};
        QTest::newRow("only gaps") << std::vector<double>{kNaN, kNaN} << 100 << Pieces{};
        QTest::newRow("exactly twice the columns")
            << std::vector<double>{5, 1, 4, 2} << 2 << Pieces{Rows({{1, 5}, {2, 1}, {3, 4}, {4, 2}})};
        QTest::newRow("no columns counts as one") << std::vector<double>{3, 1} << 0 << Pieces{Rows({{1, 3}, {2, 1}})};
    }

    void fewRowsAreDrawnPointByPoint()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(int, columns);
        QFETCH(Pieces, pieces);
        QCOMPARE(ReduceToPieces(values, columns), pieces);
    }

    void manyRowsKeepTheExtremesOfEveryColumnInOrderAtItsFirstRow()
    {
        // 3 columns of 3 rows: each keeps its smallest and largest value in the order they
        // occur, both drawn at the column's first row.
        const std::vector<double> values{5, 1, 3, 2, 2, 2, 7, 9, 8};
        QCOMPARE(ReduceToPieces(values, 3),
                 (Pieces{Rows({{1, 5}, {1, 1}, {4, 2}, {7, 7}, {7, 9}})}));
    }

    void aGapInAColumnStillBreaksTheLine()
    {
        std::vector<double> values(10000, 1.0);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = double(i % 10);
        values[5003] = kNaN;
        const Pieces pieces = ReduceToPieces(values, 100);
        QCOMPARE(pieces.size(), std::size_t(2));
        QVERIFY(pieces[0].last().x() < 5004);
        QVERIFY(pieces[1].first().x() > 5004);
        qsizetype points = 0;
        for (const auto& piece : pieces) points += piece.size();
        QVERIFY(points <= 2 * 100 + 2);
    }

    void aColumnEndingInAGapEndsThePiece()
    {
        // Columns of 4 rows; the second ends in a gap, so the third starts a new piece.
        const std::vector<double> values{1, 2, 3, 4, 5, 6, 7, kNaN, 9, 10, 11, 12};
        QCOMPARE(ReduceToPieces(values, 3),
                 (Pieces{Rows({{1, 1}, {1, 4}, {5, 5}, {5, 7}}), Rows({{9, 9}, {9, 12}})}));
    }

    void aColumnOfGapsDrawsNothing()
    {
        const std::vector<double> values{1, 2, 3, kNaN, kNaN, kNaN, 7, 8, 9};
        QCOMPARE(ReduceToPieces(values, 3), (Pieces{Rows({{1, 1}, {1, 3}}), Rows({{7, 7}, {7, 9}})}));
    }

    void aColumnBreaksTheLineOnlyOnce()
    {
        // Ten columns of 100 samples, each sample a pass of its own (too far from the next):
        // drawn point by point these would be 1000 pieces of one point.
        std::vector<double> xs, ys;
        for (int k = 0; k < 1000; ++k) {
            xs.push_back(k * 1000.0);
            ys.push_back(k % 10);
        }
        const Pieces pieces =
            ReduceToPieces(SeriesSamples{.xs = xs, .ys = ys, .longestStep = 999.0}, 0, 999000, 10);
        QVERIFY(pieces.size() <= 11);
        qsizetype points = 0;
        for (const auto& piece : pieces) points += piece.size();
        QVERIFY(points <= 4 * 10);
        // Every column still shows the range of its values.
        std::vector<double> lowest(10, 10.0), highest(10, -1.0);
        for (const auto& piece : pieces) {
            for (const QPointF& point : piece) {
                const auto column = std::size_t(point.x() / 100000.0);
                lowest.at(column) = std::min(lowest.at(column), point.y());
                highest.at(column) = std::max(highest.at(column), point.y());
            }
        }
        QCOMPARE(lowest, std::vector<double>(10, 0.0));
        QCOMPARE(highest, std::vector<double>(10, 9.0));
    }

    void onlyTheRangeOnViewAndOneNeighbourEachSideAreDrawn()
    {
        const std::vector<double> xs{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const std::vector<double> ys{1, 4, 9, 16, 25, 36, 49, 64, 81, 100};
        QCOMPARE(ReduceToPieces(SeriesSamples{.xs = xs, .ys = ys}, 4.5, 6.0, 100),
                 (Pieces{Rows({{4, 16}, {5, 25}, {6, 36}, {7, 49}})}));
        // A range between two samples still draws the line across it.
        QCOMPARE(ReduceToPieces(SeriesSamples{.xs = xs, .ys = ys}, 2.25, 2.75, 100),
                 (Pieces{Rows({{2, 4}, {3, 9}})}));
    }

    void aStepWiderThanTheLongestBreaksTheLine()
    {
        // Times in milliseconds: ten minutes joins, a moment more does not.
        const std::vector<double> xs{0, 1000, 601000, 1201001, 1202001};
        const std::vector<double> ys{1, 2, 3, 4, 5};
        const SeriesSamples samples{.xs = xs, .ys = ys, .longestStep = 600000};
        QCOMPARE(ReduceToPieces(samples, 0, 1202001, 100),
                 (Pieces{Rows({{0, 1}, {1000, 2}, {601000, 3}}), Rows({{1201001, 4}, {1202001, 5}})}));
    }

    void zoomingInDrawsEveryRowOnView()
    {
        std::vector<double> values(10000);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = double((i * 7919) % 101);
        const std::vector<double> rows = [&] {
            std::vector<double> numbers(values.size());
            for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = double(i + 1);
            return numbers;
        }();
        const SeriesSamples samples{.xs = rows, .ys = values};
        const Pieces whole = ReduceToPieces(samples, 1, 10000, 100);
        QCOMPARE(whole.size(), std::size_t(1));
        QVERIFY(whole[0].size() <= 200);
        // 101 rows on view in 100 columns: each is drawn, with its neighbours.
        const Pieces zoomed = ReduceToPieces(samples, 5000, 5100, 100);
        QCOMPARE(zoomed.size(), std::size_t(1));
        QCOMPARE(zoomed[0].size(), 103);
        for (const QPointF& point : zoomed[0]) QCOMPARE(point.y(), values[std::size_t(point.x()) - 1]);
        QCOMPARE(zoomed[0].first().x(), 4999.0);
        QCOMPARE(zoomed[0].last().x(), 5101.0);
    }

    // Every column with values is one vertical stroke over all of them: the band of a dense
    // series has no column that only a slanted or flat join crosses.
    void everyColumnIsOneStrokeOverItsValues_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("fewer columns than pixels") << 500;
        QTest::newRow("the plot of the window") << 763;
        QTest::newRow("an odd width") << 1001;
    }

    void everyColumnIsOneStrokeOverItsValues()
    {
        QFETCH(int, columns);
        constexpr int kRows = 110657;
        std::vector<double> values(kRows);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = double((i * 7919) % 1009);
        const Pieces pieces = ReduceToPieces(values, columns);
        QCOMPARE(pieces.size(), std::size_t(1));
        const QList<QPointF>& line = pieces.front();
        const double width = (kRows - 1.0) / columns;
        std::vector<double> lowest(std::size_t(columns), kInf), highest(std::size_t(columns), -kInf);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto column = std::min(std::size_t(double(i) / width), std::size_t(columns - 1));
            lowest[column] = std::min(lowest[column], values[i]);
            highest[column] = std::max(highest[column], values[i]);
        }
        for (int column = 0; column < columns; ++column) {
            // The stroke: two neighbouring points at one x inside the column.
            bool stroked = false;
            for (qsizetype k = 0; k + 1 < line.size() && !stroked; ++k) {
                const QPointF a = line[k], b = line[k + 1];
                const double at = (a.x() - 1.0) / width;
                stroked = a.x() == b.x() && at >= column && at < column + 1 &&
                          std::min(a.y(), b.y()) == lowest[std::size_t(column)] &&
                          std::max(a.y(), b.y()) == highest[std::size_t(column)];
            }
            QVERIFY2(stroked, qPrintable(QStringLiteral("column %1").arg(column)));
        }
    }

    // A silence breaks the drawing in columns only where it leaves a column empty.
    void aSilenceNarrowerThanAColumnJoinsTheLine()
    {
        // Passes of 50 samples a second apart, 101 s of silence between passes; 10 columns
        // over 1399 s are 140 s wide: every silence lies inside a column or between
        // neighbours.
        std::vector<double> xs, ys;
        for (int pass = 0; pass < 10; ++pass)
            for (int k = 0; k < 50; ++k) {
                xs.push_back(pass * 150.0 + k);
                ys.push_back(k % 5);
            }
        const SeriesSamples samples{.xs = xs, .ys = ys, .longestStep = 10};
        QCOMPARE(ReduceToPieces(samples, 0, 1399, 10).size(), std::size_t(1));
        // In 200 columns of 7 s each silence empties whole columns: a piece per pass.
        QCOMPARE(ReduceToPieces(samples, 0, 1399, 200).size(), std::size_t(10));
    }

    void unevenSamplesAreGroupedByPixelColumn()
    {
        // 300 samples crowd the first three of ten columns; one sample sits at the far end.
        std::vector<double> xs, ys;
        for (int k = 0; k < 300; ++k) {
            xs.push_back(k);
            ys.push_back(k % 7);
        }
        xs.push_back(1000);
        ys.push_back(3);
        QCOMPARE(ReduceToPieces(SeriesSamples{.xs = xs, .ys = ys}, 0, 1000, 10),
                 (Pieces{Rows({{0, 0}, {0, 6}, {100, 6}, {100, 0}, {200, 6}, {200, 0}, {1000, 3}})}));
    }
};

QTEST_APPLESS_MAIN(SeriesReductionTest)
#include "series_reduction_test.moc"
