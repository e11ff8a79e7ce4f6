// The dump leaves no variable out: every byte of GameState, of an object record, of the skill in
// force and of a sparkle entry that is not the compiler's padding is shown by some field, and
// the run variables are exactly the listed ones, each shown whole.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/flow/state_view.hpp"
#include "game/play/objects.hpp"
#include "game/screens/intro.hpp"
#include "game/state/game_state.hpp"
#include "game/state/skill.hpp"
#include "host/run/dump.hpp"
#include "pc/pc.hpp"

namespace {

struct Shown {
    std::string name;
    const uint8_t* address;
    size_t size;
};

// Records where each shown field lives, and the names shown.
class StorageRecorder : public game::VariableVisitor {
  public:
    void number(const char* name, int64_t) override { names.insert(name); }
    void text(const char* name, const char*) override { names.insert(name); }
    void bytes(const char* name, const uint8_t*, size_t) override { names.insert(name); }
    void storage(const char* name, const void* address, size_t size) override {
        shown.push_back({name, static_cast<const uint8_t*>(address), size});
    }

    std::set<std::string> names;
    std::vector<Shown> shown;
};

#if defined(__has_builtin) && __has_builtin(__builtin_clear_padding)
constexpr bool CAN_FIND_PADDING = true;
#else
constexpr bool CAN_FIND_PADDING = false;
#endif

// Which bytes of a T hold a value: all bits set, then the compiler's own padding cleared.
template <typename T>
std::vector<bool> value_bytes() {
    alignas(T) unsigned char raw[sizeof(T)];
    std::memset(raw, 0xFF, sizeof raw);
#if defined(__has_builtin) && __has_builtin(__builtin_clear_padding)
    __builtin_clear_padding(reinterpret_cast<T*>(raw));
#endif
    std::vector<bool> result(sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) result[i] = raw[i] != 0;
    return result;
}

// Every value byte of `object` is shown by exactly one field, and no field lies outside it or
// on padding.
template <typename T>
void expect_every_byte_shown(const T& object, const std::vector<Shown>& shown) {
    const auto* base = reinterpret_cast<const uint8_t*>(&object);
    const std::vector<bool> values = value_bytes<T>();
    std::vector<std::string> owner(sizeof(T));
    for (const Shown& field : shown) {
        ASSERT_GE(field.address, base) << field.name << " lies outside";
        ASSERT_LE(field.address + field.size, base + sizeof(T)) << field.name << " lies outside";
        for (size_t i = 0; i < field.size; ++i) {
            const size_t at = static_cast<size_t>(field.address - base) + i;
            EXPECT_TRUE(owner[at].empty())
                << "byte " << at << " shown twice: " << owner[at] << " and " << field.name;
            EXPECT_TRUE(values[at]) << field.name << " covers padding byte " << at;
            owner[at] = field.name;
        }
    }
    for (size_t at = 0; at < sizeof(T); ++at) {
        if (!values[at] || !owner[at].empty()) continue;
        std::string before = "the start", after = "the end";
        for (size_t i = at; i-- > 0;)
            if (!owner[i].empty()) {
                before = owner[i];
                break;
            }
        for (size_t i = at; i < sizeof(T); ++i)
            if (!owner[i].empty()) {
                after = owner[i];
                break;
            }
        ADD_FAILURE() << "byte " << at << " of " << sizeof(T) << " is shown by no field (between "
                      << before << " and " << after << ")";
    }
}

class DumpCoverageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!CAN_FIND_PADDING) GTEST_SKIP() << "this compiler cannot tell padding bytes";
        pc::power_on();
        game::load_game_variables();
    }
};

TEST_F(DumpCoverageTest, EveryGameStateByteIsShown) {
    StorageRecorder recorder;
    visit_game_state(recorder);
    expect_every_byte_shown(game::game_state, recorder.shown);
}

TEST_F(DumpCoverageTest, EveryObjectRecordByteIsShown) {
    for (uint8_t slot : {game::SLOT_SHIP, game::SLOT_MISSILE, game::SLOT_SAUCER,
                         uint8_t(game::OBJECT_COUNT - 1)}) {
        StorageRecorder recorder;
        visit_object(game::run_variables.object_table[slot], recorder);
        expect_every_byte_shown(game::run_variables.object_table[slot], recorder.shown);
    }
}

TEST_F(DumpCoverageTest, EverySkillByteIsShown) {
    StorageRecorder recorder;
    visit_skill(recorder);
    expect_every_byte_shown(game::run_variables.skill, recorder.shown);
}

TEST_F(DumpCoverageTest, EverySparkleEntryByteIsShown) {
    StorageRecorder recorder;
    visit_sparkle(game::run_variables.sparkle_table[7], recorder);
    expect_every_byte_shown(game::run_variables.sparkle_table[7], recorder.shown);
}

TEST_F(DumpCoverageTest, RunVariablesAreTheListedOnesEachShownWhole) {
    StorageRecorder recorder;
    visit_run_variables(recorder);
    std::set<std::string> listed;
    for (const game::RunVariable& variable : game::run_variable_list()) {
        EXPECT_TRUE(listed.insert(variable.name).second) << variable.name << " listed twice";
        // Shown under its own name, whole, as one field.
        bool found = false;
        for (const Shown& field : recorder.shown) {
            if (field.name != variable.name) continue;
            found = true;
            EXPECT_EQ(static_cast<const void*>(field.address), variable.storage) << variable.name;
            EXPECT_EQ(field.size, variable.size) << variable.name;
        }
        EXPECT_TRUE(found) << variable.name << " is listed but not shown";
    }
    EXPECT_EQ(recorder.names, listed);

    const nlohmann::json dump = host::machine_dump();
    std::set<std::string> keys;
    for (const auto& [key, value] : dump["variables"].items()) keys.insert(key);
    EXPECT_EQ(keys, listed);
}

// The dump's groups are the visitors' and nothing is lost on the way: the JSON holds each
// shown name, and the sparkle table the entries in front of its end mark.
TEST_F(DumpCoverageTest, DumpHoldsWhatTheViewShows) {
    const nlohmann::json dump = host::machine_dump();
    auto expect_keys = [&](const char* group, void (*visit)(game::VariableVisitor&)) {
        StorageRecorder recorder;
        visit(recorder);
        std::set<std::string> keys;
        for (const auto& [key, value] : dump[group].items()) keys.insert(key);
        EXPECT_EQ(keys, recorder.names) << group;
    };
    expect_keys("state", game::visit_game_state);
    expect_keys("skill", game::visit_skill);

    StorageRecorder record;
    visit_object(game::run_variables.object_table[0], record);
    std::set<std::string> record_keys;
    for (const auto& [key, value] : dump["objects"][0].items()) record_keys.insert(key);
    EXPECT_EQ(record_keys, record.names);

    StorageRecorder intro;
    visit_intro(intro);
    intro.names.insert("sparkle_table");
    std::set<std::string> intro_keys;
    for (const auto& [key, value] : dump["intro"].items()) intro_keys.insert(key);
    EXPECT_EQ(intro_keys, intro.names);
}

TEST_F(DumpCoverageTest, SparkleTableIsDumpedUpToItsEndMark) {
    game::run_variables.sparkle_table[0] = {0x1234, 0x0C};
    game::run_variables.sparkle_table[1] = {0x0101, 0x30};
    game::run_variables.sparkle_table[2] = {0, 0};
    game::run_variables.sparkle_table[3] = {0x0202,
                                            0xC0};  // left over from an earlier intro: never read
    game::run_variables.twinkle_cursor = 1;
    const nlohmann::json intro = host::machine_dump()["intro"];
    EXPECT_EQ(intro["sparkle_length"], 2);
    EXPECT_EQ(intro["twinkle_cursor"], 1);
    ASSERT_EQ(intro["sparkle_table"].size(), 2u);
    EXPECT_EQ(intro["sparkle_table"][0]["offset"], 0x1234);
    EXPECT_EQ(intro["sparkle_table"][0]["mask"], 0x0C);
    EXPECT_EQ(intro["sparkle_table"][1]["offset"], 0x0101);

    // A full table: 400 entries, the end mark in the last place.
    for (uint16_t i = 0; i < game::SPARKLE_TABLE_ENTRIES - 1; ++i)
        game::run_variables.sparkle_table[i] = {uint16_t(i + 1), 3};
    game::run_variables.sparkle_table[game::SPARKLE_TABLE_ENTRIES - 1] = {0, 0};
    EXPECT_EQ(host::machine_dump()["intro"]["sparkle_table"].size(), 400u);
}

}  // namespace
