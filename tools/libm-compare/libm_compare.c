/* The C library's results bit for bit, to compare one machine's with another's.
     libm_compare eval FUNCTION LO HI   writes FUNCTION (x) for every float x
                                        from LO to HI (float functions), or for
                                        a fixed pseudo-random set of 3000000 x
                                        in [LO, HI] (double functions)
     libm_compare diff f|d FILE FILE    counts the results whose bits differ,
                                        with the largest difference
   Built with -ffp-contract=off, as the synth is. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static float floatOf (uint32_t u) { float f; memcpy (&f, &u, 4); return f; }
static uint32_t bitsOf (float f) { uint32_t u; memcpy (&u, &f, 4); return u; }

static int evalFloat (const char* name, float lo, float hi)
{
    float (*fn) (float) = !strcmp (name, "tanhf") ? tanhf : !strcmp (name, "sinf") ? sinf
                        : !strcmp (name, "expf") ? expf : !strcmp (name, "logf") ? logf
                        : !strcmp (name, "log10f") ? log10f : NULL;
    const int pow10 = !strcmp (name, "powf10");
    if (fn == NULL && !pow10)
        return 2;

    /* Bits rise with magnitude on either side of zero. */
    uint32_t a = bitsOf (lo), b = bitsOf (hi);
    if (a > b) { uint32_t t = a; a = b; b = t; }
    for (uint32_t u = a;; ++u)
    {
        const float x = floatOf (u), y = pow10 ? powf (10.0f, x) : fn (x);
        fwrite (&y, 4, 1, stdout);
        if (u == b)
            break;
    }
    return 0;
}

static int evalDouble (const char* name, double lo, double hi)
{
    uint64_t s = 88172645463325252ull;
    for (long i = 0; i < 3000000; ++i)
    {
        s ^= s << 13; s ^= s >> 7; s ^= s << 17;
        const double x = lo + (hi - lo) * ((double) (s >> 11) / 9007199254740992.0);
        double y;
        if (!strcmp (name, "sin")) y = sin (x);
        else if (!strcmp (name, "tan")) y = tan (x);
        else if (!strcmp (name, "tanh")) y = tanh (x);
        else if (!strcmp (name, "exp")) y = exp (x);
        else if (!strcmp (name, "log")) y = log (x);
        else if (!strcmp (name, "pow2")) y = pow (2.0, x);
        else if (!strcmp (name, "pow5.6")) y = pow (x, 5.6);
        else return 2;
        fwrite (&y, 8, 1, stdout);
    }
    return 0;
}

static int diff (int isDouble, const char* pathA, const char* pathB)
{
    FILE* a = fopen (pathA, "rb");
    FILE* b = fopen (pathB, "rb");
    if (a == NULL || b == NULL)
        return 2;
    const size_t size = isDouble ? 8 : 4;
    long n = 0, differ = 0;
    double largest = 0, at = 0, x = 0, y = 0;
    unsigned char p[8], q[8];
    while (fread (p, size, 1, a) == 1 && fread (q, size, 1, b) == 1)
    {
        ++n;
        if (memcmp (p, q, size) == 0)
            continue;
        ++differ;
        if (isDouble) { memcpy (&x, p, 8); memcpy (&y, q, 8); }
        else { float fx, fy; memcpy (&fx, p, 4); memcpy (&fy, q, 4); x = fx; y = fy; }
        if (fabs (x - y) > largest) { largest = fabs (x - y); at = x; }
    }
    printf ("%ld results, %ld differ", n, differ);
    if (differ > 0)
        printf (", by up to %.3g (at a result of %.9g)", largest, at);
    printf ("\n");
    return 0;
}

int main (int argc, char** argv)
{
    if (argc == 5 && !strcmp (argv[1], "eval"))
        return argv[2][strlen (argv[2]) - 1] == 'f' || !strcmp (argv[2], "powf10")
                 ? evalFloat (argv[2], strtof (argv[3], NULL), strtof (argv[4], NULL))
                 : evalDouble (argv[2], atof (argv[3]), atof (argv[4]));
    if (argc == 5 && !strcmp (argv[1], "diff"))
        return diff (argv[2][0] == 'd', argv[3], argv[4]);
    fprintf (stderr, "usage: libm_compare eval FUNCTION LO HI | diff f|d FILE FILE\n");
    return 2;
}
