// The element names of the sample models, which users read in the lists of
// the pages and in `zqspool settings`: each names what the element selects,
// never a placeholder made of a word and the element's number.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The element names of the model's settings by function and element id (the
// first name where an id is named twice).
std::map<std::pair<int, int>, std::string> ElementNames(const std::string& model)
{
    static const std::regex function(R"re(<F f="(\d+)" t=)re");
    static const std::regex element(R"re(<E e="(\d+)"[^>]*><N li="1033">([^<]*)</N>)re");
    std::map<std::pair<int, int>, std::string> names;
    int current = -1;
    std::size_t start = 0;
    while (start < model.size()) {
        std::size_t end = model.find('\n', start);
        if (end == std::string::npos)
            end = model.size();
        const std::string line = model.substr(start, end - start);
        start = end + 1;
        std::smatch match;
        if (std::regex_search(line, match, function))
            current = std::stoi(match[1]);
        if (std::regex_search(line, match, element))
            names.emplace(std::make_pair(current, std::stoi(match[1])), match[2].str());
    }
    return names;
}

// "function F element E: NAME" for every element name of the model that is
// empty or a placeholder.
std::vector<std::string> PlaceholderNames(const std::string& model)
{
    static const std::regex placeholder(R"((Option|Element|Choice|Item) \d+)");
    std::vector<std::string> found;
    for (const auto& [id, name] : ElementNames(model))
        if (name.empty() || std::regex_match(name, placeholder))
            found.push_back("function " + std::to_string(id.first) + " element " + std::to_string(id.second) + ": '" +
                            name + "'");
    return found;
}

TEST(SampleElementNamesTest, EveryElementOfTheSampleModelsIsNamedByWhatItSelects)
{
    for (const char* file : {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML"}) {
        SCOPED_TRACE(file);
        const std::string model = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / file);
        ASSERT_NE(model.find("<N li=\"1033\">"), std::string::npos) << "no names read";
        EXPECT_EQ(PlaceholderNames(model), std::vector<std::string>{});
    }
}

// The printer information (functions 151 to 200) names an element every
// line has by the same word on every line: only the model names (154) are
// each line's own.
TEST(SampleElementNamesTest, ThePrinterInformationNamesAnElementAlikeOnEveryLine)
{
    constexpr int kFirst = 151;
    constexpr int kLast = 200;
    constexpr int kModelName = 154;
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> first; // name and model
    std::vector<std::string> differing;
    for (const char* file : {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML"}) {
        const auto names = ElementNames(zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / file));
        ASSERT_NE(names.count({167, 0}), 0u) << file << ": the output unit's first element is read";
        for (const auto& [id, name] : names) {
            if (id.first < kFirst || id.first > kLast || id.first == kModelName)
                continue;
            const auto [seen, added] = first.emplace(id, std::make_pair(name, file));
            if (!added && seen->second.first != name)
                differing.push_back("function " + std::to_string(id.first) + " element " + std::to_string(id.second) +
                                    ": '" + seen->second.first + "' in " + seen->second.second + ", '" + name +
                                    "' in " + file);
        }
    }
    EXPECT_EQ(differing, std::vector<std::string>{});
}

TEST(SampleElementNamesTest, APlaceholderOrAnEmptyNameIsFound)
{
    const std::string model = "<F f=\"7\" t=\"0\" F=\"0\">\n"
                              "  <E e=\"1\"><N li=\"1033\">Upper Tray</N></E>\n"
                              "  <E e=\"2\"><N li=\"1033\">Option 2</N></E>\n"
                              "  <E e=\"3\"><N li=\"1033\"></N></E>\n"
                              "</F>\n";
    EXPECT_EQ(PlaceholderNames(model),
              (std::vector<std::string>{"function 7 element 2: 'Option 2'", "function 7 element 3: ''"}));
}

} // namespace
