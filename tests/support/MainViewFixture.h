#pragma once

#include "app/MainView.h"
#include "support/ApplicationLook.h"
#include "support/MessageLoop.h"
#include "support/RecordingModalSeam.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"

#include <memory>
#include <optional>

/**
    The main view (or a subclass that records more) in a real window, over a model synced from the
    emulated device through the real link, with the modal boxes recorded. What the sync reads is
    the test's to prepare; what the view sent while it came up is taken.
*/
template <typename View = MainView>
class MainViewFixture : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        prepareDevice (whole().state());
        syncModelFromDevice();
        if (language().has_value())
            look = std::make_unique<ScopedApplicationLook> (*language());
        host = std::make_unique<TestHostWindow> (scale());
        ASSERT_TRUE (host->isReady());
        boxes = std::make_unique<RecordingModalSeam>();
        view = std::make_unique<View>();
        host->add (*view, TestHostWindow::viewBounds (scale()));
        viewShown();
        settle();
        takeSent();
    }

    void TearDown() override
    {
        view.reset();
        boxes.reset();
        host.reset();
        look.reset();
        TransferFixture::TearDown();
    }

    virtual float scale() const { return 1.0f; }
    virtual std::optional<UiLanguage> language() const { return std::nullopt; }
    /** The device's state before the sync reads it. */
    virtual void prepareDevice (DeviceState&) {}
    /** Runs once the view is in its window, before it settles. */
    virtual void viewShown() {}

    /** Lets the device's messages and the posted commands run, and the device answer what those
        commands sent. */
    virtual void settle()
    {
        exchange();
        MessageLoop::dispatchPending();
        exchange();
    }

    std::unique_ptr<ScopedApplicationLook> look;
    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<RecordingModalSeam> boxes;
    std::unique_ptr<View> view;
};
