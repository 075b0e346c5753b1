/*
 * Checks the builder that turns named parameters into the JSON text sent with a call. Add sorts
 * each parameter by its type into plain values, text lists or nested sets, and Json writes the
 * groups in that order, each in the order of adding. A name used twice within a group doesn't stop
 * the building but is kept as an error, which the sender can read before sending. The texts are
 * compared character by character, so spaces count.
 */
#include "game/backend/api/RpcParams.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace korveld
{
namespace
{
using Texts = RpcParams::TextList;
using Objects = RpcParams::ObjectList;

// One parameter set with its exact text; the set is built when the loop reaches the case, so the
// table holds functions.
struct JsonCase
{
    const char* name;
    std::function<RpcParams()> build;
    const char* json;
};

TEST(RpcParamsTest, WritesGroupsInFixedOrderWithExactSeparators)
{
    // A space follows each colon and each comma between list elements, but not the comma between
    // members: {"a": ["x"],"b": ["y", "z"]}. Numbers are written as texts in quotes.
    const JsonCase cases[] = {
        {"empty set", [] { return RpcParams::Create(); }, "{}"},
        {"the documented example",
         []
         {
             return RpcParams::Create()
                 .Add("trackid", "t1")
                 .Add("count", 100)
                 .Add("ids", Texts{"a", "b"})
                 .Add("appversion", "118");
         },
         R"({"trackid": "t1","count": "100","appversion": "118","ids": ["a", "b"]})"},
        {"only appversion", [] { return RpcParams::Create().Add("appversion", "118"); }, R"({"appversion": "118"})"},
        {"empty list", [] { return RpcParams::Create().Add("ids", Texts{}); }, R"({"ids": []})"},
        {"only lists, no leading comma",
         [] {
             return RpcParams::Create().Add("a", Texts{"x"}).Add("b", Texts{"y", "z"});
         },
         R"({"a": ["x"],"b": ["y", "z"]})"},
        {"only nested sets, no leading comma",
         [] { return RpcParams::Create().Add("races", Objects{RpcParams::Create().Add("trackid", "t")}); },
         R"({"races": [{"trackid": "t"}]})"},
        {"a scalar added after a list is written before it",
         [] { return RpcParams::Create().Add("ids", Texts{"a"}).Add("filter", 2); }, R"({"filter": "2","ids": ["a"]})"},
        {"nested sets keep their own group order",
         []
         {
             RpcParams race = RpcParams::Create();
             // Added as ids, eventid, sub but written as eventid, ids, sub, because the plain
             // value comes before the list. The empty set inside becomes {}.
             race.Add("ids", Texts{"i"}).Add("eventid", 0).Add("sub", Objects{RpcParams::Create()});
             return RpcParams::Create()
                 .Add("races", Objects{race, RpcParams::Create().Add("eventid", 1)})
                 .Add("name", "n");
         },
         R"({"name": "n","races": [{"eventid": "0","ids": ["i"],"sub": [{}]}, {"eventid": "1"}]})"},
        {"integers as decimal texts, 64-bit in full",
         []
         {
             // The smallest 64-bit number is written as a subtraction, since 9223372036854775808
             // does not fit a signed 64-bit literal before the minus is applied.
             return RpcParams::Create()
                 .Add("count", 100)
                 .Add("offset", -5)
                 .Add("start", std::int64_t{1767225600123})
                 .Add("min", std::int64_t{-9223372036854775807 - 1});
         },
         R"({"count": "100","offset": "-5","start": "1767225600123","min": "-9223372036854775808"})"},
    };
    for (const JsonCase& c : cases)
    {
        EXPECT_EQ(c.build().Json(), c.json) << c.name;
    }
}

TEST(RpcParamsTest, EscapesEveryTextSoTheServerReadsItBack)
{
    // Names, scalars and list elements with the characters that break hand-built JSON.
    const std::string nasty = "a\"b\\c\nd\re\tf\x01g\x1fh/<>&\xc3\xa9";
    RpcParams params = RpcParams::Create();
    params.Add("name", nasty)
        .Add("li\"st", Texts{nasty, ""})
        .Add("obj", Objects{RpcParams::Create().Add(nasty, nasty)});
    const std::string json = params.Json();
    // A raw line break is not allowed inside a JSON text, so it must have been escaped. The other
    // characters are checked by a real parser, which leaves open which valid escape is used for
    // them.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_NE(json.find(R"(\u0001)"), std::string::npos);

    const nlohmann::json parsed = nlohmann::json::parse(json);
    EXPECT_EQ(parsed["name"], nasty);
    EXPECT_EQ(parsed["li\"st"][0], nasty);
    EXPECT_EQ(parsed["li\"st"][1], "");
    // The name inside the nested set holds the same characters, so names need the same escaping as
    // values.
    EXPECT_EQ(parsed["obj"][0][nasty], nasty);
}

TEST(RpcParamsTest, RefusesANameTwiceInOneGroupAndKeepsTheFirst)
{
    engine::LogCapture log;
    RpcParams params = RpcParams::Create();
    params.Add("id", "first").Add("id", "second").Add("id", Texts{"list of the same name is another group"});
    params.Add("ids", Texts{"a"}).Add("ids", Texts{"b"});
    // The list named id stays next to the value named id, as repeats are looked for within a group
    // and not across groups.
    EXPECT_EQ(params.Json(), R"({"id": "first","id": ["list of the same name is another group"],"ids": ["a"]})");
    // Two repeats happened, id and then ids. The error keeps the first, while the log line below
    // shows that the later one is reported too.
    EXPECT_EQ(params.Error(), "parameter id added twice");
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "RpcParams: parameter ids added twice"));

    RpcParams nested = RpcParams::Create();
    nested.Add("x", 1).Add("x", 2);
    RpcParams outer = RpcParams::Create().Add("sub", Objects{nested});
    // The outer set has no repeat of its own. It passes on the error of the nested one, so
    // checking the outermost set is enough.
    EXPECT_EQ(outer.Error(), "parameter x added twice");
    EXPECT_TRUE(RpcParams::Create().Add("x", 1).Error().empty());
}

TEST(RpcParamsTest, SharedListsAreReadWhenTheTextIsBuilt)
{
    auto ids = std::make_shared<Texts>(Texts{"a"});
    auto races = std::make_shared<Objects>();
    RpcParams params = RpcParams::Create();
    // Lists given as shared pointers stay connected to the caller, who can go on filling them
    // until Json is called. A list given by value is copied at once.
    params.Add("ids", std::shared_ptr<const Texts>(ids)).Add("races", std::shared_ptr<const Objects>(races));
    Texts copied{"c"};
    params.Add("copied", copied);
    ids->push_back("b");
    races->push_back(RpcParams::Create().Add("n", 1));
    copied.push_back("not seen");
    // The "b" and the race were added after Add and still appear, while "not seen" does not. The
    // races come last although they were added before copied, as nested sets follow the text
    // lists.
    EXPECT_EQ(params.Json(), R"({"ids": ["a", "b"],"copied": ["c"],"races": [{"n": "1"}]})");
}

} // namespace
} // namespace korveld
