/* Frames per second of the native library, as bench.mjs times the WebAssembly module:
 *     native_bench EFFECT WIDTH HEIGHT FRAMES SECONDS
 * or, as `native_bench effects`, the names of the library's effects, a line each.
 * A run draws FRAMES in-order frames of 32 bits a pixel spread evenly over the transition's
 * duration into one work buffer, timed in processor time; runs repeat for at least SECONDS
 * (and at least twice), and the fastest run's frames per second is printed.
 */
#include <segue/segue.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double seconds_on(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double now_seconds(void) { return seconds_on(CLOCK_MONOTONIC); }

/* The processor time this process has had: on a machine busy with other work, a run's
 * time without the moments another program held the processor. */
static double processor_seconds(void) { return seconds_on(CLOCK_PROCESS_CPUTIME_ID); }

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "effects") == 0) {
        for (size_t e = 0; e < segue_effect_count(); ++e) puts(segue_effect_describe((segue_effect)e)->name);
        return 0;
    }
    if (argc != 6) return 2;
    const uint32_t width = (uint32_t)atoi(argv[2]);
    const uint32_t height = (uint32_t)atoi(argv[3]);
    const uint32_t frames = (uint32_t)atoi(argv[4]);
    const double seconds = atof(argv[5]);
    const segue_format format = {width, height, 32, width * 4};
    const size_t size = (size_t)format.pitch * height;
    uint8_t* from = malloc(size);
    uint8_t* to = malloc(size);
    uint8_t* work = malloc(size);
    if (from == NULL || to == NULL || work == NULL) return 1;
    for (size_t i = 0; i < size; ++i) {
        from[i] = (uint8_t)(i * 7 + (i >> 10));
        to[i] = (uint8_t)(i * 13 + (i >> 12) + 90);
    }
    segue_effect effect;
    segue_params params;
    if (segue_effect_find(argv[1], &effect) != SEGUE_OK) return 1;
    if (segue_params_default(effect, width, height, &params) != SEGUE_OK) return 1;
    double best = 0;
    const double start = now_seconds();
    for (int run = 0; run < 2 || now_seconds() - start < seconds; ++run) {
        segue_transition* transition = NULL;
        if (segue_transition_create(&params, &format, &transition) != SEGUE_OK) return 1;
        const uint32_t duration = segue_transition_duration_ms(transition);
        memcpy(work, from, size);
        const double begin = processor_seconds();
        for (uint32_t f = 0; f < frames; ++f) {
            if (segue_transition_draw(transition, (uint32_t)((uint64_t)duration * f / frames), from, to, work) !=
                SEGUE_OK)
                return 1;
        }
        const double fps = frames / (processor_seconds() - begin);
        if (fps > best) best = fps;
        segue_transition_destroy(transition);
    }
    printf("%.1f\n", best);
    free(from);
    free(to);
    free(work);
    return 0;
}
