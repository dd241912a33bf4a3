/*
 * Checks the bounding boxes PathCommandQueue works out for lines, Bézier curves and elliptical
 * arcs, and its recording and replay of path operations. The static box functions are first held
 * against tables of hand-worked cases, then against independent drawings of random shapes: dense
 * samples of the curve formulas, and arcs flattened by agg. The last two tests feed whole queues
 * and read back their bounds, command bytes and coordinates, with RecordingAcceptor turning a
 * replay into comparable text.
 */
#include "engine/resources/path_command_queue.h"

#include <agg_bezier_arc.h>
#include <agg_conv_curve.h>
#include <agg_path_storage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::VectorImageDOM;

namespace
{
using Rect = PlinthRectangleT<float>;
using V = _Vector2<float>;

::testing::AssertionResult BoxNear(const Rect& actual, const Rect& expected, float tolerance)
{
    // Each edge is compared on its own and the tolerance itself still passes. A NaN edge makes its
    // comparison false, so it ends in the failure message and cannot slip through.
    if (std::fabs(actual.left - expected.left) <= tolerance &&
        std::fabs(actual.top - expected.top) <= tolerance &&
        std::fabs(actual.right - expected.right) <= tolerance &&
        std::fabs(actual.bottom - expected.bottom) <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "box (" << actual.left << ", " << actual.top << ", " << actual.right << ", " << actual.bottom
           << "), expected (" << expected.left << ", " << expected.top << ", " << expected.right << ", "
           << expected.bottom << ")";
}

// Records every operation as text, to compare replays.
class RecordingAcceptor : public IPathAcceptor
{
public:
    void MoveTo(const V& p) override { Add("M %g %g", p.x, p.y); }
    void LineTo(const V& p) override { Add("L %g %g", p.x, p.y); }
    void BezierCurveTo(const V& c, const V& e) override { Add("Q %g %g %g %g", c.x, c.y, e.x, e.y); }
    void BezierCurveTo(const V& c1, const V& c2, const V& e) override
    {
        Add("C %g %g %g %g %g %g", c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    }
    void EllipseTo(const V& r, float rotation, bool largeArc, bool sweep, const V& e) override
    {
        // The flags become 0 or 1 here, so that they print as plain numbers alongside the radii
        // and the end point.
        Add("A %g %g %g %g %g %g %g", r.x, r.y, rotation, int(largeArc), int(sweep), e.x, e.y);
    }
    void ClosePath() override { m_ops.push_back("Z"); }
    void EndPath() override { m_ops.push_back("E"); }

    std::vector<std::string> m_ops;

private:
    template <typename... Args>
    void Add(const char* format, Args... args)
    {
        // Seven numbers of the longest %g form need about 100 characters, so the widest operation
        // fits; snprintf would cut a longer one short and not overrun.
        char text[160];
        // %g reads a double, and an int passed through the variable arguments would be undefined
        // behaviour, so every argument is converted. It prints six significant digits, which is
        // exact for the short values used in the replay test.
        std::snprintf(text, sizeof(text), format, double(args)...);
        m_ops.push_back(text);
    }
};
} // namespace

TEST(PathBoundsTest, LineAndCurveBoxesTakeInEveryExtreme)
{
    struct Case
    {
        const char* name;
        // The number of points picks the function under test: two for a line, three for a
        // quadratic, four for a cubic. The last branch reads points[3] unchecked, so a new row
        // needs two to four points.
        std::vector<V> points; // start, controls..., end
        Rect expected;
    };
    // Worked example, the S-shaped cubic: x has control values 0, 40, -30, 10, and its derivative
    // vanishes where 11t² - 11t + 2 = 0, at t ≈ 0.239 and 0.761. There x is about 12.8335 and
    // -2.8335, both beyond the end points. For the first quadratic, y = 40t(1 - t) peaks at 10
    // when t = 0.5, half the height of its control point.
    const Case cases[] = {
        {"line backwards", {V(20, 5), V(-10, 15)}, Rect(-10, 5, 20, 15)},
        {"quadratic bulging in y", {V(0, 0), V(10, 20), V(20, 0)}, Rect(0, 0, 20, 10)},
        {"quadratic bulging to negative x", {V(10, 0), V(-10, 5), V(10, 10)}, Rect(0, 0, 10, 10)},
        {"quadratic with its control on the chord", {V(0, 0), V(5, 5), V(10, 10)}, Rect(0, 0, 10, 10)},
        {"quadratic whose extreme is at an end", {V(0, 0), V(0, 10), V(10, 10)}, Rect(0, 0, 10, 10)},
        {"cubic S overshooting both ways",
         {V(0, 0), V(40, 0), V(-30, 10), V(10, 10)},
         Rect(-2.8335f, 0, 12.8335f, 10)},
        {"cubic loop with its x extremes inside the ends",
         {V(0, 0), V(20, 20), V(-10, 20), V(10, 0)},
         Rect(0, 0, 10, 15)},
        // The leading coefficient of y vanishes; the arch still rises to three quarters of its controls.
        {"cubic symmetric arch", {V(0, 0), V(0, 40), V(40, 40), V(40, 0)}, Rect(0, 0, 40, 30)},
        {"cubic straight", {V(0, 0), V(1, 1), V(2, 2), V(3, 3)}, Rect(0, 0, 3, 3)},
    };
    for (const Case& c : cases)
    {
        // EXPECT_TRUE does not stop the loop, so the name is what tells which row failed.
        SCOPED_TRACE(c.name);
        Rect box;
        if (c.points.size() == 2)
            box = PathCommandQueue::LineBBox(c.points[0], c.points[1]);
        else if (c.points.size() == 3)
            box = PathCommandQueue::BezierCurveBBox(c.points[0], c.points[1], c.points[2]);
        else
            box = PathCommandQueue::BezierCurveBBox(c.points[0], c.points[1], c.points[2], c.points[3]);
        EXPECT_TRUE(BoxNear(box, c.expected, 1e-4f));
    }
}

TEST(PathBoundsTest, CurveBoxesMatchDenseSamplesOfTheCurve)
{
    // The fixed seed repeats the same curves on every run of a build. Another standard library or
    // compiler may give other curves, as the distribution's algorithm and the order of the two
    // constructor arguments are left open.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int i = 0; i < 300; ++i)
    {
        V p[4];
        for (V& point : p)
            point = V(coordinate(random), coordinate(random));
        // Even passes test cubics and odd ones quadratics, 150 of each. Four points are drawn
        // either way; a quadratic ignores the last.
        const bool cubic = (i % 2) == 0;
        // Starts as a point on the curve. A default rectangle would wrongly pull the origin into
        // the sampled box.
        Rect sampled(p[0].x, p[0].y, p[0].x, p[0].y);
        // The inclusive end makes t reach exactly 0 and 1, so both end points are among the 4001
        // samples.
        for (int s = 0; s <= 4000; ++s)
        {
            const double t = s / 4000.0, u = 1.0 - t;
            double x, y;
            if (cubic)
            {
                x = u * u * u * p[0].x + 3 * t * u * u * p[1].x + 3 * t * t * u * p[2].x + t * t * t * p[3].x;
                y = u * u * u * p[0].y + 3 * t * u * u * p[1].y + 3 * t * t * u * p[2].y + t * t * t * p[3].y;
            }
            else
            {
                x = u * u * p[0].x + 2 * t * u * p[1].x + t * t * p[2].x;
                y = u * u * p[0].y + 2 * t * u * p[1].y + t * t * p[2].y;
            }
            sampled = Rect(std::min(sampled.left, float(x)), std::min(sampled.top, float(y)),
                           std::max(sampled.right, float(x)), std::max(sampled.bottom, float(y)));
        }
        const Rect box = cubic ? PathCommandQueue::BezierCurveBBox(p[0], p[1], p[2], p[3])
                               : PathCommandQueue::BezierCurveBBox(p[0], p[1], p[2]);
        SCOPED_TRACE(i);
        // Samples can miss an extreme by at most half a step, t = 1/8000. With coordinates within
        // 50 of zero the second derivative is at most 1200, so the miss is below 600/8000², about
        // 0.00001; the tolerance is mainly room for float rounding.
        EXPECT_TRUE(BoxNear(box, sampled, 0.01f));
    }
}

TEST(PathBoundsTest, ArcBoxesCoverOnlyTheSweptPartOfTheEllipse)
{
    struct Case
    {
        const char* name;
        V start;
        V radii;
        // In radians, as the rows using pi and halfPi show.
        float rotation;
        bool largeArc;
        bool sweep;
        V end;
        // For the ellipse turned by 30 degrees the half extents are √(400·0.75 + 100·0.25) ≈
        // 18.028 in x and √(400·0.25 + 100·0.75) ≈ 13.229 in y. The swept half reaches just the
        // left and bottom extremes; the other two edges come from the start and end points.
        Rect expected;
    };
    const float pi = 3.1415927f;
    const float halfPi = 1.5707964f;
    // The quarter rows share their end points and radii, so the flags alone choose the arc.
    // Circles of radius 10 through (10, 0) and (0, 10) are centred on (0, 0) or (10, 10). The
    // small arc with sweep set runs around the first and fills 0 to 10; the large one with sweep
    // set runs around the second and fills 0 to 20; the large one with sweep clear goes the long
    // way around the first and reaches -10.
    const Case cases[] = {
        {"half circle, sweep set: over the top", V(0, 0), V(10, 10), 0, false, true, V(20, 0),
         Rect(0, -10, 20, 0)},
        {"half circle, sweep clear: under", V(0, 0), V(10, 10), 0, false, false, V(20, 0),
         Rect(0, 0, 20, 10)},
        {"negative radii count as positive", V(0, 0), V(-10, -10), 0, false, true, V(20, 0),
         Rect(0, -10, 20, 0)},
        {"rotation pi is the unrotated box", V(0, 0), V(10, 10), pi, false, false, V(20, 0),
         Rect(0, 0, 20, 10)},
        {"radii too small are scaled to the chord", V(0, 0), V(1, 1), 0, false, true, V(20, 0),
         Rect(0, -10, 20, 0)},
        {"zero radius is the chord", V(0, 0), V(0, 10), 0, true, true, V(20, 5), Rect(0, 0, 20, 5)},
        {"small quarter", V(10, 0), V(10, 10), 0, false, true, V(0, 10), Rect(0, 0, 10, 10)},
        {"large three quarters", V(10, 0), V(10, 10), 0, true, true, V(0, 10), Rect(0, 0, 20, 20)},
        {"large three quarters, other side", V(10, 0), V(10, 10), 0, true, false, V(0, 10),
         Rect(-10, -10, 10, 10)},
        {"rotated a quarter turn swaps the radii", V(0, -20), V(20, 10), halfPi, false, true, V(0, 20),
         Rect(0, -20, 10, 20)},
        {"rotated 30 degrees, half of the ellipse", V(17.320508f, 10), V(20, 10), 0.5235988f, false, true,
         V(-17.320508f, -10), Rect(-18.027756f, -10, 17.320508f, 13.228757f)},
        {"same end points: nothing swept", V(5, 5), V(10, 10), 0, true, true, V(5, 5), Rect(5, 5, 5, 5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            BoxNear(PathCommandQueue::EllipseBBox(c.start, c.radii, c.rotation, c.largeArc, c.sweep, c.end),
                    c.expected, 5e-3f));
    }
}

// agg's own SVG arc, flattened finely, is an independent drawing of the same arc.
TEST(PathBoundsTest, ArcBoxesMatchTheArcAggDraws)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    std::uniform_real_distribution<float> radius(1.0f, 60.0f);
    std::uniform_real_distribution<float> angle(-6.0f, 6.0f);
    int compared = 0;
    for (int i = 0; i < 400; ++i)
    {
        const V start(coordinate(random), coordinate(random));
        const V end(coordinate(random), coordinate(random));
        const V radii(radius(random), radius(random));
        const float rotation = angle(random);
        // The two low bits of i step through the four flag combinations, so each is tried on 100
        // of the 400 passes before any are skipped.
        const bool largeArc = (i & 1) != 0;
        const bool sweep = (i & 2) != 0;

        // agg draws the chord instead of an arc whose radii are more than √10 times too small for it,
        // where the box still follows the scaled-up ellipse; such arcs are left to the table above.
        const double c = std::cos(rotation), s = std::sin(rotation);
        const double hx = (start.x - end.x) / 2.0, hy = (start.y - end.y) / 2.0;
        // Half the chord, turned into the ellipse's own axes, where the radii can be applied to
        // each component separately.
        const double xp = c * hx + s * hy, yp = -s * hx + c * hy;
        // The sum is the square of the factor by which the radii must grow to span the chord; up
        // to 1 they are large enough. With a half chord of 20, radii of 10 give 4 and are compared
        // at double size, while radii of 5 give 16 and are skipped.
        if (xp * xp / (radii.x * radii.x) + yp * yp / (radii.y * radii.y) > 10.0)
            continue;
        ++compared;

        agg::path_storage path;
        path.move_to(start.x, start.y);
        path.arc_to(radii.x, radii.y, rotation, largeArc, sweep, end.x, end.y);
        // The path holds the arc as Bézier pieces; this adaptor turns them into short straight
        // lines as its vertices are read.
        agg::conv_curve<agg::path_storage> curve(path);
        // A larger scale gives finer subdivision, which keeps the flattened outline close to the
        // extremes of the curve.
        curve.approximation_scale(50.0);
        // Resets the adaptor and the path beneath it to the first vertex, which agg requires
        // before vertices are read.
        curve.rewind(0);
        double x, y;
        Rect drawn(start.x, start.y, start.x, start.y);
        while (!agg::is_stop(curve.vertex(&x, &y)))
        {
            drawn = Rect(std::min(drawn.left, float(x)), std::min(drawn.top, float(y)),
                         std::max(drawn.right, float(x)), std::max(drawn.bottom, float(y)));
        }
        const Rect box = PathCommandQueue::EllipseBBox(start, radii, rotation, largeArc, sweep, end);
        // Puts the arc's inputs in the failure message, so that a failing random case can be
        // copied into the table above.
        SCOPED_TRACE(::testing::Message()
                     << "arc " << i << " (" << start.x << "," << start.y << ") r (" << radii.x << ","
                     << radii.y << ") rot " << rotation << " large " << largeArc << " sweep " << sweep
                     << " to (" << end.x << "," << end.y << ")");
        // agg approximates arcs by cubic pieces, which stray from the ellipse by a tiny fraction of it.
        EXPECT_TRUE(BoxNear(box, drawn,
                            0.002f * std::max(drawn.right - drawn.left, drawn.bottom - drawn.top) + 0.01f));
    }
    // Guards against a test that passes because nearly everything was skipped: more than half of
    // the 400 arcs must really have been compared.
    EXPECT_GT(compared, 200);
}

TEST(PathBoundsTest, QueueBoundsGrowBySegmentsButNotByMoves)
{
    {
        PathCommandQueue queue;
        queue.MoveTo(V(10, 10));
        queue.MoveTo(V(-5, 40));
        // Two moves draw nothing, so the bounds are still those of a default rectangle.
        EXPECT_EQ(queue.GetBounds(), Rect());
        queue.MoveTo(V(10, 10));
        queue.LineTo(V(20, 20));
        // The abandoned move to (-5, 40) leaves no trace; just the line's own start and end count.
        EXPECT_EQ(queue.GetBounds(), Rect(10, 10, 20, 20));
        queue.ClosePath();
        queue.EndPath();
        // Neither closing nor ending the path changes the box.
        EXPECT_EQ(queue.GetBounds(), Rect(10, 10, 20, 20));
    }
    {
        // A close does not move the start point: the next segment starts from the last end point.
        PathCommandQueue queue;
        queue.MoveTo(V(0, 5));
        queue.LineTo(V(10, 5));
        queue.ClosePath();
        queue.LineTo(V(10, 8));
        EXPECT_EQ(queue.GetBounds(), Rect(0, 5, 10, 8));
    }
    {
        // Without a move the first segment starts at the origin.
        PathCommandQueue queue;
        queue.LineTo(V(5, 7));
        EXPECT_EQ(queue.GetBounds(), Rect(0, 0, 5, 7));
    }
    {
        // A segment wholly at the origin leaves empty bounds empty; the next box replaces them.
        PathCommandQueue queue;
        queue.LineTo(V(0, 0));
        EXPECT_EQ(queue.GetBounds(), Rect());
        queue.MoveTo(V(10, 10));
        queue.LineTo(V(20, 30));
        EXPECT_EQ(queue.GetBounds(), Rect(10, 10, 20, 30));
        // Once non-empty, the same kind of segment stretches them to the origin.
        queue.MoveTo(V(0, 0));
        queue.LineTo(V(0, 0));
        EXPECT_EQ(queue.GetBounds(), Rect(0, 0, 20, 30));
    }
    {
        // Curves and arcs start where the previous operation ended, a move included.
        PathCommandQueue queue;
        queue.MoveTo(V(0, 0));
        queue.BezierCurveTo(V(10, 20), V(20, 0));
        queue.EllipseTo(V(10, 10), 0, false, false, V(40, 0));
        queue.BezierCurveTo(V(40, -10), V(50, -10), V(50, 0));
        // The quadratic covers x 0 to 20 and bulges to y = 10. The arc goes on from (20, 0) to
        // (40, 0), also down to 10. The cubic then starts at (40, 0), and its y, -30t(1 - t),
        // reaches -7.5 at t = 0.5, which gives the top edge.
        EXPECT_TRUE(BoxNear(queue.GetBounds(), Rect(0, -7.5f, 50, 10), 1e-4f));
    }
}

TEST(PathBoundsTest, ReplayRepeatsEveryOperationExactly)
{
    PathCommandQueue queue;
    queue.MoveTo(V(1.5f, -2));
    queue.LineTo(V(3, 4));
    queue.BezierCurveTo(V(5, 6), V(7, 8));
    queue.BezierCurveTo(V(9, 10), V(11, 12), V(13, 14));
    queue.EllipseTo(V(15, 16), 0.25f, true, false, V(17, 18));
    // The second arc has both flags opposite to the first, so a replay that swapped them or fixed
    // them to one value would show. The negative rotation must also come back with its sign.
    queue.EllipseTo(V(3, 2), -1.0f, false, true, V(1, 0));
    queue.ClosePath();
    queue.EndPath();

    EXPECT_EQ(queue.GetCommands(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 4, 5, 6}));
    // Counts the numbers stored per operation, 28 in total. An arc takes seven: two radii, the
    // rotation, two flags and the end point. Close and end store none.
    EXPECT_EQ(queue.GetCoordinates().size(), 2u + 2 + 4 + 6 + 7 + 7);

    RecordingAcceptor recorder;
    queue.Replay(recorder);
    EXPECT_EQ(recorder.m_ops,
              (std::vector<std::string>{"M 1.5 -2", "L 3 4", "Q 5 6 7 8", "C 9 10 11 12 13 14",
                                        "A 15 16 0.25 1 0 17 18", "A 3 2 -1 0 1 1 0", "Z", "E"}));

    PathCommandQueue copy;
    // A queue can itself receive a replay. The copy works out its bounds afresh from the replayed
    // calls, so exact equality shows that no coordinate lost precision on the way.
    queue.Replay(copy);
    EXPECT_EQ(copy.GetCommands(), queue.GetCommands());
    EXPECT_EQ(copy.GetCoordinates(), queue.GetCoordinates());
    EXPECT_EQ(copy.GetBounds(), queue.GetBounds());
}
