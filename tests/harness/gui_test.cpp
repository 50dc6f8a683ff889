/*
 * Builds the GUI fixture and the helpers that drive TForm1: SetUp creates the shared application,
 * points the registry at the per-test folder and installs scripted dialogs whose unexpected
 * dialogs add a failure; TearDown checks that no scripted answer is left and undoes each of these
 * steps.
 */
#include "tests/harness/gui_test.h"

#include "app/application.h"
#include "app/startup.h"
#include "platform/errors/errors.h"
#include "platform/registry/registry.h"
#include "platform/view/image_view.h"
#include "tests/support/application.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabWidget>

void TGuiTest::SetUp()
{
    test_support::TestApplication([](int& argc, char** argv) { return new TApplication(argc, argv); });
    ASSERT_TRUE(FRegistry.isValid());
    // Set before any form is created, so every settings access in the test goes to this test's own
    // folder.
    qputenv("NUMERAK_REGISTRY_DIR", FRegistry.path().toLocal8Bit());
    auto script = std::make_unique<TScriptedDialogs>();
    script->OnUnexpected = [](const QString& description) { ADD_FAILURE() << description.toStdString(); };
    // SetDialogs takes ownership, so only this raw pointer is kept; it stays valid until TearDown
    // replaces the dialogs and resets it.
    FScript = script.get();
    SetDialogs(std::move(script));
    QGuiApplication::clipboard()->clear();
}

void TGuiTest::TearDown()
{
    EXPECT_EQ(FScript->Pending(), 0u) << "scripted answers left unused";
    SetDialogs(nullptr);
    FScript = nullptr;
    QGuiApplication::clipboard()->clear();
    qunsetenv("NUMERAK_REGISTRY_DIR");
}

std::unique_ptr<TForm1> TGuiTest::CreateForm()
{
    return StartUp();
}

void Call(TForm1& form, void (TForm1::*handler)())
{
    Guarded([&] { (form.*handler)(); });
}

void StoreSettings(const std::vector<std::pair<QString, QString>>& values)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Numerak!"), true));
    for (const auto& [name, value] : values) registry.WriteString(name, value);
    registry.CloseKey();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The deadline is checked only between passes of about 20 ms each, so a call can overrun
        // timeout by roughly one pass; done() is tested again before each pass.
        if (clock.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool RequestClose(TForm1& form)
{
    form.show();
    return form.close();
}

QStringList TabCaptions(const TForm1& form)
{
    QStringList captions;
    for (int i = 0; i < form.PageControl2->count(); ++i) captions << form.PageControl2->tabText(i);
    return captions;
}

TImageView* AddDocument(TForm1& form, bool modified)
{
    TForm1Access::NewDocument(form);
    TImageView* view = TForm1Access::LastView(form);
    view->Tag = modified ? 1 : 0;
    return view;
}
