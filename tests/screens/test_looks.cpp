// The screens the player shows only while it cannot answer its control channel (the power
// off picture, drawn while the program ends), photographed in the process and held
// against tests/looks/ as the walks of tests/e2e/test_looks.cpp are.
#include <gtest/gtest.h>

#include "screens/dialogs/PowerOffView.h"
#include "tests/screens/test_playing_fixture.h"
#include "tests/support/LookBook.h"

namespace tavro {
namespace test {
namespace {

class DrawnLooks : public PlayingTest {};

TEST_F(DrawnLooks, PowerOff) {
    LookBook book("PowerOff");
    PowerOffView view(L"Power off", nullptr, nullptr, View::STYLE_SCREEN, 1);
    view.onCreate();
    view.setActive();
    view.invalidate();
    idle();
    ASSERT_NE(nullptr, display->frame());
    book.take("power-off", display->frame(), display->width(), display->height());
    book.finish();
}

}  // namespace
}  // namespace test
}  // namespace tavro
