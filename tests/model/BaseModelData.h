// The base model as the tests expect it, read from the plain tables in tests/data: one row per
// line between '|' separators, texts in double quotes. The parser knows the few column forms the
// tables use and fails the test on anything else, so a changed file cannot pass unread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace basemodeldata {

// Read fills this from columns 1 to 5 of the entities table and skips column 0.
struct Entity {
    std::u16string name;
    std::int32_t identifier = 0;
    std::u16string supertype; // empty: none
    std::int32_t kind = 0;
    bool abstract = false;
};

// Value types of "id"/"objecttype" and of "number_of_rows" depend on the version.
enum class Versioned { No, Id, Rows };

struct Attribute {
    std::u16string entity;
    std::u16string name;
    std::int32_t type = 0; // for a versioned row, see TypeAt
    Versioned versioned = Versioned::No;
    // The quoted names of a "ref" type cell in their order; empty for other types.
    std::vector<std::u16string> selects;
    std::u16string enumeration;
    std::int32_t aggregate = 0;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    // ParseSpecifiers writes the slots 0, 1, 5, 6, 7 and 9. The others stay 0.
    std::int32_t specifiers[10] = {};
    std::u16string inverse;
    bool bulk = false;

    // The type to compare with, since a versioned row leaves the plain field at 0. An Id row gives
    // 3 up to version 22 and 4 from 23 on. A Rows row gives 11 at exactly 1064 and 3 at 1063 or
    // 1065.
    std::int32_t TypeAt(std::int32_t version) const {
        switch (versioned) {
        case Versioned::Id:
            return version <= 22 ? 3 : 4;
        case Versioned::Rows:
            return version == 1064 ? 11 : 3;
        case Versioned::No:
            break;
        }
        return type;
    }
};

struct Item {
    std::u16string name;
    std::int32_t value = 0;
};

struct Enumeration {
    std::u16string name;
    std::vector<Item> items;
};

// The three lists keep the row order of their files.
struct Model {
    std::vector<Entity> entities;
    std::vector<Attribute> attributes;
    std::vector<Enumeration> enumerations;
};

namespace detail {

// Copies byte by byte without decoding, so it is right for ASCII texts only.
inline std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Strips spaces but no tabs or other white space; a cell of spaces becomes empty.
inline std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of each row after the header line.
inline std::vector<std::vector<std::string>> ReadRows(const char* file) {
    std::ifstream in(std::string(MIVOSR_TEST_DATA_DIR) + "/" + file);
    // A missing file fails the test here but does not stop it, and the caller gets an empty list.
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        // Cuts off the outer separators: "| a | b |" leaves " a | b ", which gives the cells "a"
        // and "b". A '|' inside a text would split it. An entirely empty last cell is dropped, so
        // rows can differ in length.
        std::stringstream cellsOfLine(line.substr(1, line.rfind('|') - 1));
        for (std::string cell; std::getline(cellsOfLine, cell, '|');)
            cells.push_back(Trim(cell));
        rows.push_back(cells);
    }
    return rows;
}

// The quoted texts of a cell, in order.
inline std::vector<std::u16string> Quoted(const std::string& cell) {
    std::vector<std::u16string> texts;
    // Quotes must come in pairs, as each search goes on behind the closing one.
    for (std::size_t open = cell.find('"'); open != std::string::npos;) {
        const std::size_t close = cell.find('"', open + 1);
        texts.push_back(Widen(cell.substr(open + 1, close - open - 1)));
        open = cell.find('"', close + 1);
    }
    return texts;
}

inline std::u16string Unquoted(const std::string& cell) {
    const auto texts = Quoted(cell);
    return texts.empty() ? std::u16string() : texts.front();
}

// Plain words must match the whole cell, while "ref " and "enum " need only start it. An
// enumeration shares code 8 with "string" and differs by its name being set.
inline void ParseType(const std::string& cell, Attribute& a) {
    static const std::pair<const char*, std::int32_t> kPlain[] = {
        {"byte", 1},   {"short", 2}, {"long", 3},  {"float", 5},
        {"double", 6}, {"time", 7},  {"string", 8}};
    for (const auto& [word, code] : kPlain) {
        if (cell == word) {
            a.type = code;
            return;
        }
    }
    if (cell == "long or 64-bit integer (version)") {
        a.versioned = Versioned::Id;
    } else if (cell == "long or unsigned 64-bit (version)") {
        a.versioned = Versioned::Rows;
    } else if (cell.rfind("ref ", 0) == 0) {
        a.type = 9;
        a.selects = Quoted(cell);
    } else if (cell.rfind("enum ", 0) == 0) {
        a.type = 8;
        a.enumeration = Unquoted(cell);
    } else {
        ADD_FAILURE() << "unknown type column: " << cell;
    }
}

inline void ParseSpecifiers(const std::string& cell, Attribute& a) {
    std::stringstream parts(cell);
    for (std::string part; std::getline(parts, part, ',');) {
        part = Trim(part);
        std::stringstream words(part);
        std::string keyword;
        std::int32_t value = 0;
        // For a part such as INV 1 "x" this reads the keyword and the number, and the name is
        // taken from the quotes later. Without a number the value stays 0, which is why OPT sets 1
        // itself.
        words >> keyword >> value;
        if (keyword == "INH")
            a.specifiers[0] = value;
        else if (keyword == "INV")
            a.specifiers[1] = value, a.inverse = Unquoted(part);
        else if (keyword == "AGG")
            a.specifiers[5] = value;
        else if (keyword == "DEF")
            a.specifiers[6] = value;
        else if (keyword == "OPT")
            a.specifiers[7] = 1;
        else if (keyword == "REF")
            a.specifiers[9] = value;
        else if (keyword == "BULK")
            a.bulk = true;
        else if (!keyword.empty())
            ADD_FAILURE() << "unknown specifier: " << part;
    }
}

} // namespace detail

// A missing column or a cell without its number throws out of here through at() or stoi, so a
// damaged table cannot yield a partial model.
inline Model Read() {
    using namespace detail;
    Model model;
    for (const auto& c : ReadRows("base-model-entities.txt")) {
        Entity e;
        e.name = Unquoted(c.at(1));
        e.identifier = std::stoi(c.at(2));
        e.supertype = Unquoted(c.at(3));
        e.kind = std::stoi(c.at(4));
        e.abstract = c.at(5) == "yes";
        model.entities.push_back(e);
    }
    for (const auto& c : ReadRows("base-model-attributes.txt")) {
        Attribute a;
        a.entity = Unquoted(c.at(0));
        a.name = Unquoted(c.at(1));
        ParseType(c.at(2), a);
        a.aggregate = c.at(3) == "seq" ? 1 : 0;
        a.lower = std::stoi(c.at(4));
        // For "0/1" the lower bound stops at the slash and this takes the 1 behind it. Without a
        // slash find gives npos, adding 1 wraps to 0, and the whole cell is read again: "3" gives
        // 3 and 3.
        a.upper = std::stoi(c.at(4).substr(c.at(4).find('/') + 1));
        // The specifier column may be absent, because an empty cell at the end of a row is not
        // kept.
        ParseSpecifiers(c.size() > 5 ? c[5] : std::string(), a);
        model.attributes.push_back(a);
    }
    for (const auto& c : ReadRows("base-model-enumerations.txt")) {
        Enumeration e;
        e.name = Unquoted(c.at(0));
        std::stringstream items(c.at(1));
        // Each item is a quoted name followed by its number, so the number is read from behind the
        // last quote: "a" 4 gives the name a and the value 4.
        for (std::string item; std::getline(items, item, ',');)
            e.items.push_back({Unquoted(item), std::stoi(item.substr(item.rfind('"') + 1))});
        model.enumerations.push_back(e);
    }
    return model;
}

} // namespace basemodeldata
