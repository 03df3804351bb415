// The testkit's expected-fields check, which every story test leans on: a check that matched too
// much would let those tests pass on a wrong event log.
#include "event_fields.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using gloam::testing::EventFields;

TEST(EventFields, MatchOnlyWhenEachFieldIsPresentWithItsValueAndType) {
    const nlohmann::json ev = gloam::testing::parseJson(
        R"({"type": "item", "object": "Relic01", "count": 14, "health": 25.5, "on": true, "t": 3.25})");
    struct Case {
        EventFields want;
        bool match;
    } cases[] = {
        {{}, true},
        {{{"object", "Relic01"}}, true},
        {{{"object", "Relic01"}, {"count", 14}, {"on", true}}, true},
        {{{"count", 14.0}}, true},  // numbers compare as numbers, whole or not
        {{{"health", 25.5}}, true},
        {{{"object", "Relic02"}}, false},
        {{{"object", "Relic01"}, {"count", 15}}, false},
        {{{"missing", "x"}}, false},
        {{{"on", 1}}, false},        // true is not the number 1
        {{{"count", "14"}}, false},  // nor is text a number
        {{{"on", false}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gloam::testing::hasFields(ev, c.want), c.match) << gloam::testing::describe(c.want);
    EXPECT_FALSE(gloam::testing::hasFields(nlohmann::json::array(), {}));
}

TEST(EventFields, DescribeAsJsonText) {
    EXPECT_EQ(gloam::testing::describe({{"object", "A \"b\""}, {"count", 14}, {"t", 1.5}, {"on", false}}),
              R"({"object":"A \"b\"","count":14,"t":1.5,"on":false})");
    EXPECT_EQ(gloam::testing::describe({}), "{}");
}

}  // namespace
