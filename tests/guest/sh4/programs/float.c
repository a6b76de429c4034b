/* Single and double precision: arithmetic, square roots, conversions both ways, comparisons and
   a small matrix product, with FPSCR set to round to nearest without flushing denormals. */
#include "guest_io.h"
#include "fpscr.h"

/* Fills a float and a double table from small formulas, then drives them through running sums,
   Newton steps, integer conversions, a 4x4 matrix square and comparisons. Floating results are
   printed as raw bits, so a difference in the last place shows up. */
static float fv[16];
static double dv[16];

static void hex_float(const char* name, float f) {
    union { float f; unsigned int u; } x = {f};
    put_str(name);
    put_str(" ");
    put_hex(x.u);
    put_str("\n");
}

static void hex_double(const char* name, double d) {
    union { double d; unsigned long long u; } x = {d};
    put_str(name);
    put_str(" ");
    put_hex64(x.u);
    put_str("\n");
}

/* Starts at the larger of v and 1, which is not below the root, and averages x with v / x: for 2.0
   the guesses run 2, 1.5, 1.41667. */
static float fsqrt_newton(float v) {
    float x = v > 1.0f ? v : 1.0f;
    for (int i = 0; i < 20; ++i) x = 0.5f * (x + v / x);
    return x;
}

int main(void) {
    program_set_fpscr_nearest();
    for (int i = 0; i < 16; ++i) {
        fv[i] = (float)(i * 3 - 20) / 7.0f;
        dv[i] = (double)(i * 5 + 1) / 3.0 - 2.5;
    }
    float fs = 0.0f;
    double ds = 0.0;
    for (int k = 0; k < 50; ++k)
        for (int i = 0; i < 16; ++i) {
            /* fv lies between about -2.86 and 3.57, so the divisor stays above 6.6 and cannot
               reach zero. */
            fs = fs * 0.75f + fv[i] * fv[(i + k) & 15] - fv[(i * 3) & 15] / (fv[i] + 9.5f);
            ds = ds * 0.875 + dv[i] * dv[(i + k) & 15] - dv[(i * 5) & 15] / (dv[i] + 11.25);
        }
    hex_float("fsum", fs);
    hex_double("dsum", ds);
    hex_float("fnewton", fsqrt_newton(2.0f));
    /* The product, 1e-310, is under the smallest normal double (about 2.2e-308), so it is a
       denormal. */
    hex_double("dsmall", 1.0e-300 * 1.0e-10);
    hex_float("fsmall", 1.0e-30f * 1.0e-10f);

    int conv = 0;
    for (int i = 0; i < 16; ++i) conv += (int)(fv[i] * 1000.0f) + (int)(dv[i] * -333.0);
    put_str("conv ");
    put_dec(conv);
    put_str("\n");

    float m[4][4], r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = fv[i * 4 + j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float acc = 0.0f;
            for (int k = 0; k < 4; ++k) acc = acc + m[i][k] * m[k][j];
            r[i][j] = acc;
        }
    float trace = r[0][0] + r[1][1] + r[2][2] + r[3][3];
    hex_float("mtrace", trace);

    int cmp = 0;
    /* Shifts in one bit per comparison, so index 0 ends up as bit 15. */
    for (int i = 0; i < 16; ++i) cmp = cmp * 2 + (fv[i] > (float)dv[i]);
    put_str("cmp ");
    put_hex((unsigned int)cmp);
    put_str("\n");
    hex_double("widen", (double)fv[5] * (double)fv[9]);
    hex_float("narrow", (float)(dv[3] / 7.0));
    return 0;
}
