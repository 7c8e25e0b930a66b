// The reduction of a chart's rows to the pieces of line that are drawn.
#include "series_reduction.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace qav1;

namespace {

// NaN and either sign of infinity both stand for a gap; the "infinity is a gap too" row shows that
// a value of +inf or -inf ends a piece just as NaN does.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Pieces = std::vector<QList<QPointF>>;

// Rows drawn point by point: x is the row number 1..n.
QList<QPointF> Rows(std::initializer_list<std::pair<int, double>> rows)
{
    QList<QPointF> points;
    // The x values are used as given, so each expected piece names its 1-based rows directly: {{4,
    // 4}} is the fourth value, alone in its piece.
    for (auto [row, value] : rows) points.append(QPointF(row, value));
    return points;
}

}  // namespace

// Registered with the meta-type system so addColumn and QFETCH can carry these types as data
// columns.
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
        // Four rows on two columns is the edge case: at exactly twice the column count, the rows
        // are still drawn point by point, and no column reduction happens.
        QTest::newRow("exactly twice the columns")
            << std::vector<double>{5, 1, 4, 2} << 2 << Pieces{Rows({{1, 5}, {2, 1}, {3, 4}, {4, 2}})};
        // A column count of 0 acts as 1: two rows are at most twice one column, so both points
        // stay.
        QTest::newRow("no columns counts as one") << std::vector<double>{3, 1} << 0 << Pieces{Rows({{1, 3}, {2, 1}})};
    }

    void fewRowsAreDrawnPointByPoint()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(int, columns);
        QFETCH(Pieces, pieces);
        QCOMPARE(ReduceToPieces(values, columns), pieces);
    }

    void manyRowsKeepTheExtremesOfEveryColumnInOrder()
    {
        // 3 columns of 3 rows: each keeps its smallest and largest value where they occur.
        const std::vector<double> values{5, 1, 3, 2, 2, 2, 7, 9, 8};
        // Traced by column. [5, 1, 3] keeps 5 at row 1 and 1 at row 2, in row order. [2, 2, 2] has
        // an equal minimum and maximum, so it keeps one point, at row 4. [7, 9, 8] keeps 7 at row
        // 7 and 9 at row 8.
        QCOMPARE(ReduceToPieces(values, 3),
                 (Pieces{Rows({{1, 5}, {2, 1}, {4, 2}, {7, 7}, {8, 9}})}));
    }

    void aGapInAColumnStillBreaksTheLine()
    {
        std::vector<double> values(10000, 1.0);
        // The values cycle 0..9, so every 100-row column holds both extremes, 0 and 9, many times
        // over.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = double(i % 10);
        // Index 5003 is row 5004 in the 1-based x values, so the first piece must end before it
        // and the second must start after it.
        values[5003] = kNaN;
        const Pieces pieces = ReduceToPieces(values, 100);
        QCOMPARE(pieces.size(), std::size_t(2));
        QVERIFY(pieces[0].last().x() < 5004);
        QVERIFY(pieces[1].first().x() > 5004);
        qsizetype points = 0;
        for (const auto& piece : pieces) points += piece.size();
        // The bound allows two points for each of the 100 columns, plus two more.
        QVERIFY(points <= 2 * 100 + 2);
    }

    void aColumnEndingInAGapEndsThePiece()
    {
        // Columns of 4 rows; the second ends in a gap, so the third starts a new piece.
        const std::vector<double> values{1, 2, 3, 4, 5, 6, 7, kNaN, 9, 10, 11, 12};
        // Twelve rows on 3 columns give 4 rows a column. [1..4] keeps rows 1 and 4. [5, 6, 7, NaN]
        // keeps 5 and 7, then its gap closes the piece. [9..12] starts a new piece with rows 9 and
        // 12.
        QCOMPARE(ReduceToPieces(values, 3),
                 (Pieces{Rows({{1, 1}, {4, 4}, {5, 5}, {7, 7}}), Rows({{9, 9}, {12, 12}})}));
    }

    void aColumnOfGapsDrawsNothing()
    {
        const std::vector<double> values{1, 2, 3, kNaN, kNaN, kNaN, 7, 8, 9};
        // The middle column holds only gaps, so it adds no point and splits the line into two
        // pieces.
        QCOMPARE(ReduceToPieces(values, 3), (Pieces{Rows({{1, 1}, {3, 3}}), Rows({{7, 7}, {9, 9}})}));
    }
};

QTEST_APPLESS_MAIN(SeriesReductionTest)
#include "series_reduction_test.moc"
