/*
 * Tests the reading of Outlook contacts against a scripted object model. OutlookScript links the
 * objects application, mapi, folder and items, and AddItem queues contacts behind them;
 * OutlookSource::ReadFrom then walks that chain through Dispatch. All the objects write to one
 * shared log, so a test can check the order of calls across objects as well as the resulting
 * contacts. Items and their properties must be set before ReadFrom runs, because method answers
 * are used up as they are given.
 */
#include "converter/ConverterSources.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillon {
namespace {

// No Outlook runs here: a scripted automation object that answers from tables and logs every call as
// "object.kind(dispatch id)" with its arguments.
class ScriptedDispatch : public Dispatch
{
public:
    // Keeps a reference to the log, so the log must outlive the object.
    ScriptedDispatch(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    std::map<int32_t, Value> properties;
    std::map<int32_t, std::vector<Value>> results; // answers of a method, one per call, then empty

    // Logs the call first, so that a call without an answer is recorded too. Answers leave the
    // queue from the front, one per call; an id without any left, or never scripted, gives an
    // empty Value.
    Value Invoke(int32_t id, const std::vector<Value>& arguments) override
    {
        std::string entry = m_name + ".invoke(" + hex(id) + ")";
        for (const Value& argument : arguments)
            entry += " " + describe(argument);
        m_log.push_back(entry);
        std::vector<Value>& queue = results[id];
        if (queue.empty())
            return {};
        Value next = queue.front();
        queue.erase(queue.begin());
        return next;
    }
    // Unlike a method answer, a property stays in place and can be read again with the same
    // result. An id that is not in the table gives an empty Value.
    Value Get(int32_t id) override
    {
        m_log.push_back(m_name + ".get(" + hex(id) + ")");
        const auto found = properties.find(id);
        return found == properties.end() ? Value() : found->second;
    }

private:
    static std::string hex(int32_t id)
    {
        // Room enough: "0x", at most eight hex digits and the end mark make 11 characters.
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
        return text;
    }
    static std::string describe(const Value& value)
    {
        if (const auto* s = std::get_if<std::string>(&value))
            return "\"" + *s + "\"";
        if (const auto* i = std::get_if<int64_t>(&value))
            return std::to_string(*i);
        return std::holds_alternative<std::monostate>(value) ? "(omitted)" : "(other)";
    }

    std::string m_name;
    std::vector<std::string>& m_log;
};

struct OutlookScript
{
    // Declared before the objects because they are built in member order and each takes a
    // reference to it.
    std::vector<std::string> log;
    std::shared_ptr<ScriptedDispatch> application = std::make_shared<ScriptedDispatch>("app", log);
    std::shared_ptr<ScriptedDispatch> mapi = std::make_shared<ScriptedDispatch>("mapi", log);
    std::shared_ptr<ScriptedDispatch> folder = std::make_shared<ScriptedDispatch>("folder", log);
    std::shared_ptr<ScriptedDispatch> items = std::make_shared<ScriptedDispatch>("items", log);

    OutlookScript()
    {
        // Each step hands out the next object: app gives mapi, mapi gives folder, and the folder's
        // property gives items.
        application->results[0x0110] = {mapi};
        mapi->results[0x210B] = {folder};
        folder->properties[0x3100] = items;
    }
    std::shared_ptr<ScriptedDispatch> AddItem(const std::string& name)
    {
        auto item = std::make_shared<ScriptedDispatch>(name, log);
        // The first item answers 0x0056 and all later ones queue under 0x0057. With mario and
        // anna, mario is the answer to 0x0056 and anna the first answer to 0x0057. This relies on
        // adding the items before the walk empties the first queue.
        items->results[items->results[0x0056].empty() ? 0x0056 : 0x0057].push_back(item);
        return item;
    }
};

TEST(OutlookSourceTest, WalksTheContactsFolder)
{
    OutlookScript script;
    auto mario = script.AddItem("mario");
    // The date 29292.0 counts days from 30 December 1899: 1 January 1980 is 29221, and 71 days
    // more give the 12/03/1980 expected below.
    mario->properties = {{0x3A06, std::string("Mario")},
                         {0x3A11, std::string("Rossi")},
                         {0x8083, std::string("mario@example.it")},
                         {0x3A1C, std::string("+39 347 1234567")},
                         {0x3A42, Dispatch::Date{29292.0}},
                         {0x3A4F, std::string("Super")},
                         {0x3A45, std::string("Dott.")},
                         {0x801A, std::string("Via Roma 1")},
                         {0x3A16, std::string("Caff\xC3\xA8 Rossi")}};
    auto anna = script.AddItem("anna");
    anna->properties = {{0x3A06, std::string("Anna")}, {0x3A42, Dispatch::Date{949998.0}}};

    const ConversionResult r =
        OutlookSource::ReadFrom(*script.application, OutlookSource::Description::CompanyName);
    ASSERT_TRUE(r.ok);
    // Just the first five calls are compared in order; what follows depends on the properties read
    // from each item.
    const std::vector<std::string> walk(script.log.begin(), script.log.begin() + 5);
    EXPECT_EQ(walk, (std::vector<std::string>{
                        "app.invoke(0x0110) \"MAPI\"",
                        "mapi.invoke(0x2105) (omitted) (omitted) (omitted) (omitted)",
                        "mapi.invoke(0x210B) 10",
                        "folder.get(0x3100)",
                        "items.invoke(0x0056)",
                    }));
    // Two calls for two contacts: one returns anna, the other finds the queue empty, and that
    // empty Value ends the walk.
    EXPECT_EQ(std::count(script.log.begin(), script.log.end(), "items.invoke(0x0057)"), 2);
    for (const char* read : {"mario.get(0x3A06)", "mario.get(0x3A11)", "mario.get(0x8083)",
                             "mario.get(0x3A1C)", "mario.get(0x3A42)", "mario.get(0x3A16)"})
        EXPECT_NE(std::find(script.log.begin(), script.log.end(), read), script.log.end()) << read;

    ASSERT_EQ(r.contacts.size(), 2u);
    const Contact& first = r.contacts.front();
    EXPECT_EQ(first.nome, "Mario");
    EXPECT_EQ(first.cognome, "Rossi");
    EXPECT_EQ(first.email, "mario@example.it");
    EXPECT_EQ(first.intpref + "/" + first.oppref + "/" + first.numero, "39/347/1234567");
    EXPECT_EQ(first.dataNascita.format("%d/%m/%Y"), "12/03/1980");
    // The UTF-8 pair C3 A8 set above arrives as the single byte E8.
    EXPECT_EQ(first.descrizione, "Caff\xE8 Rossi");
    // Outlook's "no birthday" date and a contact without a number: emptied, not the defaults of a Contact.
    const Contact& second = r.contacts.back();
    EXPECT_EQ(second.nome, "Anna");
    EXPECT_EQ(second.dataNascita.status, OleDate::Status::Null);
    EXPECT_EQ(second.intpref, "");
}

TEST(OutlookSourceTest, TheDescriptionIsTheChosenProperty)
{
    const std::pair<OutlookSource::Description, const char*> cases[] = {
        {OutlookSource::Description::NickName, "Super"},
        {OutlookSource::Description::Title, "Dott."},
        {OutlookSource::Description::HomeAddress, "Via Roma 1"},
        {OutlookSource::Description::CompanyName, "Acme"},
    };
    for (const auto& [choice, expected] : cases) {
        // A new script for each choice, since a walk uses up the queued answers. The item carries
        // all four properties each time, so only the choice can decide the description.
        OutlookScript script;
        script.AddItem("item")->properties = {{0x3A4F, std::string("Super")},
                                              {0x3A45, std::string("Dott.")},
                                              {0x801A, std::string("Via Roma 1")},
                                              {0x3A16, std::string("Acme")}};
        const ConversionResult r = OutlookSource::ReadFrom(*script.application, choice);
        ASSERT_EQ(r.contacts.size(), 1u);
        EXPECT_EQ(r.contacts.front().descrizione, expected);
    }
}

TEST(OutlookSourceTest, WithoutOutlookTheCreationFailureIsShown)
{
    // Read takes no application object, so here it has to create one itself, and the failure to do
    // so becomes the message.
    const ConversionResult r = OutlookSource::Read(OutlookSource::Description::NickName);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "CreateDispatch() failed w/error 0x80040154");
}

} // namespace
} // namespace quillon
