/*
 * Fills in a two-button question whose title depends on how many questions are left: 2 picks the
 * first title, any other number the second.
 */
#include "settings/UpdateConfirmation.h"

#include "controls/Translation.h"

ModalSeam::Question UpdateConfirmation::question (int remaining)
{
    ModalSeam::Question asked;
    asked.title = remaining == 2 ? TRANS ("Update Firmware will delete user preset, are you contine?")
                                 : TRANS ("It will delete user preset, are you contine?");
    asked.message = TRANS ("Are you sure to continue?");
    asked.firstButton = TRANS ("Continue");
    asked.secondButton = TRANS ("Cancel");
    return asked;
}
