#include "engine/dsp/HighShelf.h"

#include <gtest/gtest.h>

#include <cmath>

// DC passes unchanged; the highest frequency is lifted to
// gain + (1 - gain) * c / (2 - c), for lifting and cutting shelves alike.
TEST (HighShelf, PassesDcAndScalesNyquist)
{
    struct Case
    {
        float coefficient, gain;
    };
    const Case cases[] = { { 0.536f, 1.75f }, { 0.2f, 0.5f }, { 0.9f, 3.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "c " << c.coefficient << " gain " << c.gain);
        HighShelf dc { 0.0f, c.coefficient, c.gain }, nyquist { 0.0f, c.coefficient, c.gain };
        float dcOut = 0.0f, nyquistOut = 0.0f;
        for (int n = 0; n < 2000; ++n)
        {
            dcOut = dc.process (0.25f);
            nyquistOut = nyquist.process (n % 2 == 0 ? 1.0f : -1.0f);
        }
        const double cd = c.coefficient, gd = c.gain;
        EXPECT_NEAR (dcOut, 0.25, 1e-6);
        EXPECT_NEAR (std::abs (nyquistOut), gd + (1.0 - gd) * cd / (2.0 - cd), 1e-5);
    }
}
