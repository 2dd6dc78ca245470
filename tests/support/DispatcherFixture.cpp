/*
 * Gives each test a fresh dispatcher by deleting the singleton before the link fixture starts and
 * before it is torn down.
 */
#include "support/DispatcherFixture.h"

void DispatcherFixture::SetUp()
{
    MIDIMSGProcess::deleteInstance();
    LinkFixture::SetUp();
    dispatcher().addListener (&recorder);
}

void DispatcherFixture::TearDown()
{
    MIDIMSGProcess::deleteInstance();
    LinkFixture::TearDown();
}

MIDIMSGProcess& DispatcherFixture::dispatcher()
{
    return *MIDIMSGProcess::getInstance();
}
