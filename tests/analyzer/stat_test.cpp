// The normal-distribution functions and the rejection of outliers. The fast distribution
// function is held to the integration loop bit for bit; the rejection is checked on sets built
// to land on each of its limits.

#include "Stat/Stat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Stat/Summary.h"

namespace {

using namespace loadscope::stat;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Messages {
    std::vector<std::string> texts;
    MessageSink sink() {
        return [this](const std::string& text) { texts.push_back(text); };
    }
};

// The distribution function's values at the whole numbers -8 to 6.
constexpr double kWholeValues[] = {6.6134e-16,  1.28808e-12, 9.90122e-10, 2.87105e-07, 3.1686e-05,
                                   0.001349967, 0.022750062, 0.15865526,  0.5,         0.84134474,
                                   0.977249938, 0.998650033, 0.999968314, 0.999999713, 0.999999999};

double exactNormal(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

TEST(NormalDensity, PeakAndSymmetry) {
    EXPECT_DOUBLE_EQ(NormalDensity(0.0), 0.3989422804014327);
    EXPECT_EQ(NormalDensity(1.5), NormalDensity(-1.5));
    EXPECT_DOUBLE_EQ(NormalDensity(1.0), 0.24197072451914337);
}

// A whole number starts at its table value and still takes the one step of the loop.
TEST(NormalProbability, WholeNumberIsTableValuePlusOneStep) {
    for (int k = -8; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const double table = kWholeValues[k + 8];
        EXPECT_EQ(NormalProbability(k), table + NormalDensity(k + 0.000005) * 0.00001);
    }
    EXPECT_NEAR(NormalProbability(0.0) - 0.5, 0.00000398942, 1e-11);
}

TEST(NormalProbability, OneFromSevenOn) {
    EXPECT_EQ(NormalProbability(7.0), 1.0);
    EXPECT_EQ(NormalProbability(7.5), 1.0);
    EXPECT_EQ(NormalProbability(100.0), 1.0);
    EXPECT_EQ(NormalProbability(std::numeric_limits<double>::infinity()), 1.0);
}

TEST(NormalProbability, BelowTheTableOnlyTheOneStep) {
    EXPECT_EQ(NormalProbability(-9.0), NormalDensity(-9.0 + 0.000005) * 0.00001);
    EXPECT_GT(NormalProbability(-9.0), 0.0);
    EXPECT_EQ(NormalProbability(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(NormalProbability(std::numeric_limits<double>::quiet_NaN())));
}

// The integration between the whole numbers follows the true distribution closely: the table
// and the midpoint rule are both good to far better than the bisection's tolerance.
TEST(NormalProbability, FollowsTheDistributionBetweenWholeNumbers) {
    for (const double x : {-7.5, -3.3, -1.0 - 1e-9, -0.5, 0.25, 0.9999999, 1.96, 2.5, 4.2, 6.9}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(NormalProbability(x), exactNormal(x), 5e-6);
    }
}

uint64_t bits(double value) {
    return std::bit_cast<uint64_t>(value);
}

// Arguments where a fault of the fast function would show: whole numbers and their neighbours,
// the ends of the table, start values the loop itself reaches (where start < x turns false
// exactly at x) and their neighbours, tiny offsets, the last double of a segment, and random
// arguments in an order that makes the checkpoints grow piecemeal.
std::vector<double> propertyArguments() {
    std::vector<double> xs;
    const double inf = std::numeric_limits<double>::infinity();
    for (int k = -10; k <= 10; ++k) {
        xs.push_back(k);
        xs.push_back(std::nextafter(static_cast<double>(k), -inf));
        xs.push_back(std::nextafter(static_cast<double>(k), inf));
        xs.push_back(k + 1e-12);
        xs.push_back(k + 0.000005);
        xs.push_back(k + 0.00001);
    }
    // Steps around the checkpoints (every 64th) and the end of a segment.
    const int steps[] = {1,    2,    3,    63,    64,    65,     127,   128,
                         4096, 4097, 9973, 50000, 99999, 100000, 100001};
    for (const int k : {-8, -1, 0, 3, 6}) {
        double start = k;
        int step = 0;
        for (const int wanted : steps) {
            while (step < wanted) {
                start += 0.00001;
                ++step;
            }
            xs.push_back(start);
            xs.push_back(std::nextafter(start, -inf));
            xs.push_back(std::nextafter(start, inf));
        }
        xs.push_back(std::nextafter(k + 1.0, -inf));
    }
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> anywhere(-10.0, 10.0);
    for (int i = 0; i < 200; ++i) xs.push_back(anywhere(random));
    return xs;
}

TEST(NormalProbability, BitForBitTheIntegrationLoop) {
    for (const double x : propertyArguments()) {
        const double fast = NormalProbability(x);
        const double reference = NormalProbabilityReference(x);
        ASSERT_EQ(bits(fast), bits(reference)) << "x = " << std::hexfloat << x;
    }
}

TEST(NormalQuantile, OneIsSixAndAQuarter) {
    Messages messages;
    EXPECT_EQ(NormalQuantile(1.0, messages.sink()), 6.25);
    EXPECT_THAT(messages.texts, IsEmpty());
}

TEST(NormalQuantile, ProbabilityOfTheAnalysisForAMeanOfZero) {
    Messages messages;
    const double P = NormalProbability(0.0);
    const double p = P + (1.0 - P) * 0.95;
    EXPECT_NEAR(p, 0.9750002, 1e-7);
    EXPECT_NEAR(NormalQuantile(p, messages.sink()), 1.95995, 1e-5);
    EXPECT_THAT(messages.texts, IsEmpty());
}

TEST(NormalQuantile, InvertsTheDistributionWithinTheTolerance) {
    Messages messages;
    for (const double p : {0.001, 0.2, 0.5, 0.8, 0.95, 0.99, 0.999}) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(NormalProbability(NormalQuantile(p, messages.sink())), p, 1e-5);
    }
    EXPECT_THAT(messages.texts, IsEmpty());
}

TEST(NormalQuantile, OutOfRangeReportedOnceAndReturnsTheBracketEnd) {
    struct Case {
        double p;
        const char* message;
        double result;
    };
    const Case cases[] = {
        {1.5, "Error in X function: 1.5 is out of range", 10.0},
        {1.0000000000000002, "Error in X function: 1 is out of range", 10.0},
        {-0.25, "Error in X function: -0.25 is out of range", -10.0},
        {0.0, "Error in X function: 0 is out of range", -10.0},
        {1e-30, "Error in X function: 1e-30 is out of range", -10.0},
        {123456.789012345678, "Error in X function: 123456.789012346 is out of range", 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        Messages messages;
        EXPECT_EQ(NormalQuantile(c.p, messages.sink()), c.result);
        EXPECT_THAT(messages.texts, ElementsAre(c.message));
    }
    Messages messages;
    EXPECT_TRUE(
        std::isnan(NormalQuantile(std::numeric_limits<double>::quiet_NaN(), messages.sink())));
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(MeanAndDeviation, SampleDeviationWithDivisorNMinusOne) {
    const std::vector<double> values{2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_EQ(Mean(values), 5.0);
    EXPECT_DOUBLE_EQ(StandardDeviation(values), std::sqrt(32.0 / 7.0));
}

TEST(MeanAndDeviation, SummedInListOrder) {
    // 1e16 + 1 is 1e16 in 64 bits: the small value is lost only where it follows the large one.
    EXPECT_EQ(Mean(std::vector<double>{1e16, 1.0, -1e16}), 0.0);
    EXPECT_EQ(Mean(std::vector<double>{1e16, -1e16, 1.0}), 1.0 / 3.0);
}

// No samples divide by zero; one sample is its own mean and has no spread (the divisor n - 1
// must not make it 0 / 0).
TEST(MeanAndDeviation, NoSamplesThrowOneSampleHasNoSpread) {
    EXPECT_THROW(Mean(std::vector<double>{}), std::domain_error);
    EXPECT_THROW(StandardDeviation(std::vector<double>{}), std::domain_error);
    for (const double value : {5.0, 0.01, 33.3, -2.5}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Mean(std::vector<double>{value}), value);
        EXPECT_EQ(StandardDeviation(std::vector<double>{value}), 0.0);
    }
}

// Sets of ordinary samples keep the figures of the plain sums to the last bit: the sums over
// the samples scaled down are taken only where the plain ones overflow.
TEST(MeanAndDeviation, OrdinarySetsKeepThePlainSumsBitForBit) {
    std::mt19937 random(24);
    std::uniform_real_distribution<double> load(0.0, 100.0);
    for (int set = 0; set < 200; ++set) {
        std::vector<double> values(static_cast<size_t>(2 + set % 300));
        for (double& value : values) value = load(random);
        double sum = 0.0;
        for (const double value : values) sum += value;
        const double mean = sum / static_cast<double>(values.size());
        double squares = 0.0;
        for (const double value : values) squares += std::pow(value - mean, 2.0);
        const double deviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
        ASSERT_EQ(std::bit_cast<uint64_t>(Mean(values)), std::bit_cast<uint64_t>(mean)) << set;
        ASSERT_EQ(std::bit_cast<uint64_t>(StandardDeviation(values)),
                  std::bit_cast<uint64_t>(deviation))
            << set;
    }
}

// Samples near the largest double: identical ones have their value as the mean and no spread,
// the others a finite figure wherever one exists; only a spread beyond the largest double is
// not finite, and RequireFinite names the set then.
TEST(MeanAndDeviation, SamplesNearTheLargestDoubleGiveFiniteFiguresWhereThereAreSome) {
    constexpr double kHuge = 1.797e308;
    constexpr double kLargest = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        std::vector<double> values;
        double mean;
        std::optional<double> deviation;  // none: not finite
    };
    const Case cases[] = {
        {"1e300 ten times", std::vector<double>(10, 1e300), 1e300, 0.0},
        {"1.797e308 ten times", std::vector<double>(10, kHuge), kHuge, 0.0},
        {"the largest double three times", std::vector<double>(3, kLargest), kLargest, 0.0},
        {"-1.797e308 four times", std::vector<double>(4, -kHuge), -kHuge, 0.0},
        {"1.797e308 three times and 0", {kHuge, kHuge, kHuge, 0.0}, kHuge * 0.75, kHuge * 0.5},
        {"1.797e308 and -1.797e308", {kHuge, -kHuge}, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double mean = Mean(c.values);
        const double deviation = StandardDeviation(c.values);
        EXPECT_DOUBLE_EQ(mean, c.mean);
        if (c.deviation) {
            EXPECT_DOUBLE_EQ(deviation, *c.deviation);
            EXPECT_NO_THROW(RequireFinite(mean, deviation, "set 1 (m, d)"));
        } else {
            EXPECT_FALSE(std::isfinite(deviation));
            try {
                RequireFinite(mean, deviation, SetName(3, "DirectSound 2D", "Card"));
                ADD_FAILURE() << "no error";
            } catch (const NotFiniteError& error) {
                EXPECT_STREQ(error.what(),
                             "The mean or standard deviation of set 3 (DirectSound 2D, Card) is "
                             "beyond the range of numbers");
            }
        }
        // The rejection passes over such sets without figures that are not numbers.
        Messages messages;
        const SetSummary summary = SummarizeSet(c.values, "DirectSound 2D", messages.sink());
        EXPECT_FALSE(std::isnan(summary.mean));
        EXPECT_FALSE(std::isnan(summary.standardDeviation));
    }
    EXPECT_THROW(RequireFinite(std::numeric_limits<double>::infinity(), 0.0, "s"), NotFiniteError);
    EXPECT_THROW(RequireFinite(1.0, std::numeric_limits<double>::quiet_NaN(), "s"), NotFiniteError);
}

// Sets for the rejection: a quiet base with a small repeating ripple, and spikes at chosen
// places.
std::vector<double> base(int count, double level, double ripple = 0.01) {
    std::vector<double> values;
    for (int k = 0; k < count; ++k) values.push_back(level + ripple * (k % 7));
    return values;
}

std::vector<double> withAt(std::vector<double> values, std::initializer_list<int> places,
                           double value) {
    for (const int place : places) values.insert(values.begin() + place, value);
    return values;
}

std::vector<double> without(std::vector<double> values, double value) {
    std::erase(values, value);
    return values;
}

std::string failed(const std::string& mode, int total, int n0) {
    return "Test Failed. Too many random data in : " + mode + " - " + std::to_string(total) +
           " in compare of limit " + std::to_string(n0);
}

struct RejectionCase {
    const char* name;
    std::vector<double> samples;
    std::string mode;
    std::vector<double> left;
    std::vector<std::string> messages;
};

std::vector<RejectionCase> rejectionCases() {
    std::vector<RejectionCase> cases;
    {
        // Three high spikes hide two moderate ones in the first pass; the second pass finds
        // those, which makes 5 of 100, no longer below the removal limit: they stay.
        const auto spiked = withAt(withAt(base(95, 1.0), {25, 55}, 3.0), {10, 40, 70}, 20.0);
        cases.push_back(
            {"3 then 2 of 100", spiked, "DirectSound 3D software", without(spiked, 20.0), {}});
    }
    {
        // The same spikes among more samples: 5 of 120 is below the limit of 6, so the two
        // found in the second pass go as well.
        const auto spiked = withAt(withAt(base(115, 1.0), {25, 55}, 3.0), {10, 40, 70}, 20.0);
        cases.push_back({"3 then 2 of 120",
                         spiked,
                         "DirectSound 3D software",
                         without(without(spiked, 20.0), 3.0),
                         {}});
    }
    {
        const auto spiked =
            withAt(base(89, 0.5, 0.005), {3, 9, 17, 25, 33, 41, 49, 57, 65, 73, 81}, 5.0);
        cases.push_back({"11 of 100 fail",
                         spiked,
                         "DirectSound 2D",
                         spiked,
                         {failed("DirectSound 2D", 11, 100)}});
    }
    {
        const auto spiked = withAt(base(8, 0.2, 0.0), {4}, 2.0);
        cases.push_back(
            {"1 of 9 fails", spiked, "Empty CPU test", spiked, {failed("Empty CPU test", 1, 9)}});
    }
    // From 10 to 19 samples nothing is removed; one outlier is allowed, two fail. A low mean
    // keeps the quantile near its floor, so that two spikes stand out even among ten.
    for (int n = 10; n <= 19; ++n) {
        const auto one = withAt(base(n - 1, -3.0, 0.0), {n / 2}, 0.0);
        cases.push_back({"1 of 10..19 stays", one, "DirectSound 3D hardware", one, {}});
        const auto two = withAt(base(n - 2, -3.0, 0.0), {1, n - 3}, 0.0);
        cases.push_back({"2 of 10..19 fail",
                         two,
                         "DirectSound 3D hardware",
                         two,
                         {failed("DirectSound 3D hardware", 2, n)}});
    }
    {
        const std::vector<double> flat(100, 12.5);
        cases.push_back({"all 12.5", flat, "DirectSound 3D + EAX", flat, {}});
    }
    // Steady series: the single-precision mean of each lies just below every sample, by far
    // more than the limit drawn from the tiny deviation, yet a series without any spread has
    // no outlier. One sample is the shortest steady series.
    for (const auto& [count, value] : {std::pair{100, 33.3}, {240, 0.01}, {1, 0.01}}) {
        const std::vector<double> flat(static_cast<size_t>(count), value);
        cases.push_back({"steady", flat, "DirectSound 2D", flat, {}});
    }
    {
        // The first pass takes the five spikes; what is left is the idle floor alone, which the
        // second pass must leave as it is.
        const auto spiked = withAt(std::vector<double>(135, 0.01), {7, 30, 61, 90, 120}, 50.0);
        cases.push_back(
            {"steady after a pass", spiked, "Empty CPU test", std::vector<double>(135, 0.01), {}});
    }
    {
        const auto dipped = withAt(withAt(base(98, 5.0), {30}, 0.0), {60}, 40.0);
        cases.push_back({"far below stays", dipped, "Empty CPU test", without(dipped, 40.0), {}});
    }
    return cases;
}

TEST(RejectOutliers, EdgeCases) {
    for (const RejectionCase& c : rejectionCases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.samples.size()) + " samples");
        std::vector<double> samples = c.samples;
        Messages messages;
        RejectOutliers(samples, c.mode, messages.sink());
        EXPECT_EQ(samples, c.left);
        EXPECT_EQ(messages.texts, c.messages);
    }
}

TEST(RejectOutliers, SameWithTheIntegrationLoop) {
    const auto cases = rejectionCases();
    for (const RejectionCase& c : {cases.front(), cases.back()}) {
        SCOPED_TRACE(c.name);
        std::vector<double> fast = c.samples;
        std::vector<double> reference = c.samples;
        Messages fastMessages;
        Messages referenceMessages;
        RejectOutliers(fast, c.mode, fastMessages.sink());
        RejectOutliers(reference, c.mode, referenceMessages.sink(), NormalProbabilityReference);
        EXPECT_EQ(fast, reference);
        EXPECT_EQ(fastMessages.texts, referenceMessages.texts);
    }
}

// An empty set is not steady: its mean still divides by zero.
TEST(RejectOutliers, NoSamplesThrow) {
    Messages messages;
    std::vector<double> none;
    EXPECT_THROW(RejectOutliers(none, "DirectSound 2D", messages.sink()), std::domain_error);
    EXPECT_THAT(messages.texts, IsEmpty());
}

// The summary is the rejection's result in figures: over every edge case, what is left gives
// the mean and deviation, and the count removed is the difference, messages included.
TEST(SummarizeSet, FiguresOfWhatTheRejectionLeaves) {
    for (const RejectionCase& c : rejectionCases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.samples.size()) + " samples");
        Messages messages;
        const SetSummary summary = SummarizeSet(c.samples, c.mode, messages.sink());
        EXPECT_EQ(summary.samplesRead, static_cast<int>(c.samples.size()));
        EXPECT_EQ(summary.samplesRemoved, static_cast<int>(c.samples.size() - c.left.size()));
        EXPECT_EQ(summary.mean, Mean(c.left));
        EXPECT_EQ(summary.standardDeviation, StandardDeviation(c.left));
        EXPECT_EQ(messages.texts, c.messages);
    }
    Messages messages;
    EXPECT_THROW(SummarizeSet({}, "DirectSound 2D", messages.sink()), std::domain_error);
}

}  // namespace
