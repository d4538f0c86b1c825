// Random set operations through the validator: after each one, no function
// may stay on a prohibited element while an allowed one exists, and every
// operation must return (corrections that trigger each other would never
// end). The seed is fixed; a failure prints it with the operations so far.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "settings/UICoreDataValidater.h"
#include "tests/settings/ValidatorFixture.h"

using namespace UICore;
using zq::test::CapabilityItems;
using zq::test::IntFunction;
using zq::test::ListFunction;

namespace {

// Walks a model through random changes and checks the state of its list functions after each step.
// A test opens a model, either a sample or the text from RulesModel, and calls
// RunRandomOperations, which collects the list and integer functions, draws an operation, applies
// it to the engine and asks ProhibitedCurrent for complaints. One generator, seeded by Seed, makes
// the random choices, so a seed repeats its walk while the draws keep their order. Adding or
// moving a draw changes the walk that a reported seed stands for.
constexpr std::uint32_t kDefaultSeed = 20261214;
constexpr int kOperations = 3000;

// A model full of functions the correction rules know by id, with
// prohibitions between them, so that corrections and resolution meet.
std::string RulesModel()
{
    // ListFunction writes the default mark only when the default is among the listed elements, so
    // the last argument has to be one of them, as with 117: elements 1, 2, 3 and default 1.
    std::string functions =
        "<F f=\"7\" t=\"0\"><E e=\"1\" D=\"t\" j=\"890\" J=\"3290\"/><E e=\"2\"/></F>"
        "<F f=\"9\" t=\"0\" MD=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\"/>"
        "<E e=\"2\" w=\"2970\" l=\"2100\"/><E e=\"3\" w=\"1000\" l=\"1400\" L=\"t\"/></F>"
        "<F f=\"35\" t=\"0\" MD=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\" sf=\"0xFF\" pf=\"0xFFFF\"/>"
        "<E e=\"2\" w=\"2970\" l=\"2100\" sf=\"0x1\" pf=\"0x0\"/>"
        "<E e=\"3\" w=\"1000\" l=\"1400\" L=\"t\"/></F>" +
        ListFunction(34, {0, 1, 2}, 0) + ListFunction(16, {1, 2}, 1) + ListFunction(20, {0, 1, 3, 4}, 0) +
        ListFunction(21, {4, 5, 6}, 4) + ListFunction(23, {0, 1}, 0) + ListFunction(26, {0, 1, 2}, 0) +
        ListFunction(27, {0, 1, 2}, 0) + ListFunction(31, {0, 1}, 0) + ListFunction(32, {0, 1}, 0) +
        ListFunction(112, {0, 1, 2}, 0) + ListFunction(117, {1, 2, 3}, 1) + ListFunction(150, {1, 2}, 1) +
        ListFunction(142, {0, 1, 2}, 0) + ListFunction(185, {0, 1}, 0) + ListFunction(186, {0, 1, 3}, 0) +
        ListFunction(40, {0, 1, 3}, 0) + ListFunction(70, {0, 1}, 0) + ListFunction(202, {0, 1}, 0) +
        ListFunction(213, {0, 1}, 0) + ListFunction(463, {0, 1, 3, 4, 6}, 0) + ListFunction(473, {0, 1, 7}, 0) +
        ListFunction(464, {0, 1, 2}, 0) + ListFunction(170, {0, 1}, 0, " F=\"0x40000\"") +
        IntFunction(10, 100, 5000, 2100) + IntFunction(11, 100, 5000, 2970) + IntFunction(28, -50, 50, 0) +
        IntFunction(29, -50, 50, 0) + IntFunction(36, 25, 400, 100) + IntFunction(105, -50, 50, 0);
    // Function 26 stands in two rules, with element 1 in 501 and element 2 in 503, so moving away
    // from one prohibited pair can lead into the other.
    const std::string prohibitions = "<p>"
                                     "<P m=\"501\"><E f=\"26\" e=\"1\"/><E f=\"35\" e=\"3\"/></P>"
                                     "<P m=\"502\"><E f=\"463\" e=\"4\"/><E f=\"16\" e=\"2\"/></P>"
                                     "<P m=\"503\"><E f=\"20\" e=\"3\"/><E f=\"26\" e=\"2\"/></P>"
                                     "<P m=\"504\"><E f=\"40\" e=\"3\"/><E f=\"112\" e=\"2\"/></P>"
                                     "<P m=\"505\"><E f=\"213\" e=\"1\"/><E f=\"34\" e=\"2\"/></P>"
                                     "</p>";
    // Every function named in a prohibition has a place in this order. Others, such as 7, 21 and
    // 186, are defined above without one.
    const std::string priority = "<y><F f=\"112\"/><F f=\"26\"/><F f=\"16\"/><F f=\"35\"/><F f=\"9\"/>"
                                 "<F f=\"34\"/><F f=\"20\"/><F f=\"23\"/><F f=\"463\"/><F f=\"473\"/>"
                                 "<F f=\"40\"/><F f=\"70\"/><F f=\"185\"/><F f=\"213\"/><F f=\"202\"/>"
                                 "<F f=\"27\"/><F f=\"117\"/><F f=\"150\"/><F f=\"142\"/></y>";
    return CapabilityItems("0x8000000", "0x80000") + "<f>" + functions + "</f>" + prohibitions + priority;
}

class ValidatorPropertyTest : public zq::test::ValidatorFixture {
protected:
    // Text that does not start with a number gives seed 0, as strtoul returns 0 for it; the
    // default applies only when the variable is not set.
    std::uint32_t Seed() const
    {
        const char* text = std::getenv("ZQ_PROPERTY_SEED");
        return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : kDefaultSeed;
    }

    // Functions of a kind, in the engine's order.
    std::vector<DWORD> FunctionsOfType(DWORD type)
    {
        // Keeping the engine's order matters for repeating a walk: the operations pick functions
        // by their index in this list.
        std::vector<DWORD> all;
        std::vector<DWORD> chosen;
        EXPECT_EQ(engine->GetFunctionIdList(&all, 0, 0), S_OK);
        for (DWORD id : all) {
            if (engine->GetFunctionType(id) == type)
                chosen.push_back(id);
        }
        return chosen;
    }

    // An empty text when every list function is on an allowed element or on
    // a prohibited one only because none is allowed; else what is wrong.
    std::string ProhibitedCurrent(const std::vector<DWORD>& lists)
    {
        // A missing evaluator counts as a problem, so the walk fails instead of passing without
        // having checked anything.
        CCoreProhibit* evaluator = engine->Prohibit();
        if (!evaluator)
            return "no prohibition evaluator";
        // The evaluator judges against the snapshot it was given, so it gets the current one at
        // each check; otherwise the verdict could rest on the state before the operation.
        evaluator->SetSnapshot(engine->GetCurrentSnapshot());
        std::ostringstream problems;
        for (DWORD id : lists) {
            const CCoreBaseInfo* current = engine->GetCurrentElementNode(id);
            if (!current) {
                problems << "function " << id << " has no current element; ";
                continue;
            }
            if (!evaluator->IsProhibited(id, current, nullptr, nullptr))
                continue;
            // The other elements are looked at only for a function found on a prohibited one. If
            // the search ends without an allowed element, the function had nowhere to go and
            // nothing is reported.
            std::vector<CCoreBaseInfo*> elements;
            engine->GetElementNodes(id, &elements);
            for (const CCoreBaseInfo* element : elements) {
                if (!evaluator->IsProhibited(id, element, nullptr, nullptr)) {
                    problems << "function " << id << " stays on prohibited element " << CurrentEid(id)
                             << " while element " << GetNodeEid(element) << " is allowed; ";
                    // One allowed element proves the problem, so a function is reported at most
                    // once per check.
                    break;
                }
            }
        }
        return problems.str();
    }

    // Applies random operations and checks the state after each.
    void RunRandomOperations(const char* model)
    {
        const std::uint32_t seed = Seed();
        std::mt19937 random(seed);
        const std::vector<DWORD> lists = FunctionsOfType(FunctionValueType::List);
        const std::vector<DWORD> integers = FunctionsOfType(FunctionValueType::Integer);
        ASSERT_FALSE(lists.empty());
        std::ostringstream history;
        // The count must be at least 1, since 0 - 1 wraps to the largest size_t. The assertion
        // above and the tests for empty integers and eids below keep zero away.
        auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        // True for the lowest numbers of 0 to 99: coin(5) for 0 to 4, five percent.
        auto coin = [&random](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };

        int accepted = 0;
        for (int step = 0; step < kOperations; ++step) {
            // 0 to 74 sets a list element, 75 to 94 an integer and 95 to 99 resolves. In a model
            // without integer functions, all steps set list elements.
            const int kind = std::uniform_int_distribution<int>(0, 99)(random);
            if (kind < 75 || integers.empty()) {
                const DWORD functionId = lists[pick(lists.size())];
                std::vector<DWORD> eids = ListedEids(functionId);
                // Sometimes takes any id from 0 to 299, which the function may not have, so that
                // refused operations are walked through as well.
                const DWORD eid = eids.empty() || coin(5) ? static_cast<DWORD>(pick(300)) : eids[pick(eids.size())];
                // The flags are drawn one statement at a time. Drawn inside the call's argument
                // list, their order would be left to the compiler and a seed would not repeat.
                const DWORD restore = coin(5) ? 1 : 0;
                const DWORD dependency = coin(30) ? 1 : 0;
                const DWORD front = coin(30) ? 1 : 0;
                const DWORD ignoreLock = coin(20) ? 1 : 0;
                const DWORD lockBypass = coin(10) ? 1 : 0;
                // Written before the call, so the last line of a failure's history is the
                // operation that broke the state.
                history << "set " << functionId << ":=" << eid << " (restore " << restore << ", dependency "
                        << dependency << ", front " << front << ", ignore-lock " << ignoreLock << ", bypass "
                        << lockBypass << ")\n";
                UICore::MessageList messages;
                if (engine->SetCurrentElement(functionId, eid, &messages, restore, dependency, front, 1, nullptr,
                                              ignoreLock, lockBypass) == S_OK)
                    ++accepted;
            } else if (kind < 95) {
                const DWORD functionId = integers[pick(integers.size())];
                // Reaches past both ends of a range such as 100 to 5000 of function 10 in
                // RulesModel.
                const LONG value = std::uniform_int_distribution<LONG>(-200, 6000)(random);
                const DWORD restore = coin(10) ? 1 : 0;
                history << "int " << functionId << ":=" << value << " (restore " << restore << ")\n";
                if (engine->SetIntValue(functionId, value, nullptr, restore) == S_OK)
                    ++accepted;
            } else {
                history << "resolve\n";
                engine->ResolveProhibitions();
            }
            // Runs after refused operations too: a refusal must not leave a prohibited element
            // behind either.
            const std::string problems = ProhibitedCurrent(lists);
            ASSERT_TRUE(problems.empty()) << model << ", seed " << seed << " (ZQ_PROPERTY_SEED), after step " << step
                                          << ": " << problems << "\noperations:\n"
                                          << history.str();
        }
        // Most operations must have changed something, or the walk proves little.
        std::printf("%s: %d of %d operations accepted (seed %u)\n", model, accepted, kOperations, seed);
        // Of 3000 operations at least 1001 must return S_OK. Resolve steps are not counted as
        // accepted.
        EXPECT_GT(accepted, kOperations / 3);
    }
};

} // namespace

TEST_F(ValidatorPropertyTest, InkModelNeverKeepsAProhibitedCombination)
{
    ASSERT_EQ(OpenSampleModel("ink_model.xml"), S_OK);
    RunRandomOperations("ink model");
}

TEST_F(ValidatorPropertyTest, PageModelNeverKeepsAProhibitedCombination)
{
    ASSERT_EQ(OpenSampleModel("page_model.xml"), S_OK);
    RunRandomOperations("page model");
}

TEST_F(ValidatorPropertyTest, RuleFunctionsNeverKeepAProhibitedCombination)
{
    ASSERT_EQ(OpenSections(RulesModel()), S_OK);
    RunRandomOperations("rules model");
}
