/* Built into every compile of the sine, cosine and tangent sources taken from
 * Debian's newlib-source package: their own header asks for a few of the C library's
 * private names, which this supplies, and every exported name moves into Segue's own
 * namespace so that nothing clashes with the platform's C library. */
#include <math.h>
#include <stdint.h>
#include <sys/types.h>

typedef int32_t segue_fdlibm_int32;
typedef uint32_t segue_fdlibm_uint32;
#define __int32_t segue_fdlibm_int32
#define __uint32_t segue_fdlibm_uint32
#ifndef __P
#define __P(p) p
#endif

#define sin segue_fdlibm_sin
#define cos segue_fdlibm_cos
#define tan segue_fdlibm_tan
#define __ieee754_rem_pio2 segue_fdlibm_rem_pio2
#define __kernel_rem_pio2 segue_fdlibm_kernel_rem_pio2
#define __kernel_sin segue_fdlibm_kernel_sin
#define __kernel_cos segue_fdlibm_kernel_cos
#define __kernel_tan segue_fdlibm_kernel_tan
