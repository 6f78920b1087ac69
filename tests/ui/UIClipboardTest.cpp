// The UI's clipboard slot on the kit with a bus: observers register at the
// next dispatch (once) and are told the data then; one destroyed before the
// dispatch is never added; new data runs the old one's clear hook and is
// told to every observer in order; the same data does nothing; removal and
// the manager's clear.
#include "support/ui/UITestKit.h"

#include "app/EventManager.h"
#include "ui/UIClipboardObserver.h"

#include <memory>

namespace
{
class CLoggedData : public CUIClipboardData
{
public:
    CLoggedData(std::string dataName, std::vector<std::string>& events) : name(std::move(dataName)), log(events) {}
    void Clear() override { log.push_back(name + " cleared"); }
    String GetTypeName() const override { return String("Logged"); }
    std::string name;
    std::vector<std::string>& log;
};

class CLoggingClipboardObserver : public CUIClipboardObserver
{
public:
    CLoggingClipboardObserver(std::string observerName, std::vector<std::string>& events)
        : name(std::move(observerName)), log(events)
    {
    }
    void OnClipboardChanged(const Ptr<CUIClipboardData>& data) override
    {
        log.push_back(name + " told " + (data ? static_cast<CLoggedData*>(data.Get())->name : "nothing"));
    }
    std::string name;
    std::vector<std::string>& log;
};
} // namespace

class UIClipboardSlot : public UITest
{
protected:
    UIClipboardSlot()
    {
        services.events = &bus;
        forms = std::make_unique<CUIFormsManager>(services, SUIDrawing{lines.get(), fonts.get(), &resources->textures});
        forms->MakeCurrent();
        forms->Init();
    }
    ~UIClipboardSlot() override { forms.reset(); }
    Ptr<CUIClipboardData> Data(const char* name) { return Ptr<CUIClipboardData>(new CLoggedData(name, log)); }
    std::unique_ptr<CLoggingClipboardObserver> Observer(const char* name)
    {
        return std::make_unique<CLoggingClipboardObserver>(name, log);
    }

    CEventManager bus;
    std::vector<std::string> log;
};

TEST_F(UIClipboardSlot, ObserversJoinAtTheNextDispatchOnceAndHearTheDataThen)
{
    forms->SetClipboardData(Data("first"));
    auto a = Observer("a");
    auto gone = Observer("gone");
    EXPECT_TRUE(forms->GetClipboardObservers().Empty()) << "not before the dispatch";
    gone.reset();
    // A second registration of the same observer.
    bus.Post(String("eventAddClipboardObserver"), a.get());
    UIFrame();
    ASSERT_EQ(forms->GetClipboardObservers().Count(), 1u) << "the destroyed one was never added";
    EXPECT_EQ(forms->GetClipboardObservers()[0], a.get());
    EXPECT_EQ(log, std::vector<std::string>{"a told first"}) << "told once";

    auto b = Observer("b");
    UIFrame();
    log.clear();
    forms->SetClipboardData(forms->GetClipboardData());
    EXPECT_TRUE(log.empty()) << "the same data does nothing";
    forms->SetClipboardData(Data("second"));
    EXPECT_EQ(log, (std::vector<std::string>{"first cleared", "a told second", "b told second"}));

    log.clear();
    a.reset();
    ASSERT_EQ(forms->GetClipboardObservers().Count(), 1u);
    forms->SetClipboardData(Ptr<CUIClipboardData>());
    EXPECT_EQ(log, (std::vector<std::string>{"second cleared", "b told nothing"}));

    log.clear();
    forms->SetClipboardData(Data("third"));
    forms->Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"b told third", "third cleared"})) << "a clear tells nobody";
    EXPECT_FALSE(forms->GetClipboardData());
    forms->RemoveClipboardObserver(b.get());
    EXPECT_TRUE(forms->GetClipboardObservers().Empty());
}
