/* The C call the benchmark holds the package's to: segue_transition_draw_alone called
 * `calls` times in a loop of C, timed around the loop. Built as a small shared object that
 * links the static libsegue in, as the extension does, so that both run the same archive's
 * code linked the same way. */
#include <segue/segue.h>

#include <time.h>

/* A transition of the effect with its defaults, or NULL. */
segue_transition* segue_bench_create(const char* effect_name, uint32_t width, uint32_t height, uint32_t bpp,
                                     uint32_t pitch) {
    segue_effect effect;
    segue_params params;
    const segue_format format = {width, height, bpp, pitch};
    segue_transition* transition = NULL;
    if (segue_effect_find(effect_name, &effect) != SEGUE_OK ||
        segue_params_default(effect, width, height, &params) != SEGUE_OK ||
        segue_transition_create(&params, &format, &transition) != SEGUE_OK) {
        return NULL;
    }
    return transition;
}

void segue_bench_destroy(segue_transition* transition) { segue_transition_destroy(transition); }

/* Seconds for `calls` frames at elapsed_ms on their own, or -1 when one is refused. */
double segue_bench_draw_alone_seconds(segue_transition* transition, uint32_t elapsed_ms, const void* from,
                                      const void* to, void* out, uint32_t calls) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (uint32_t i = 0; i < calls; ++i) {
        if (segue_transition_draw_alone(transition, elapsed_ms, from, to, out) != SEGUE_OK) return -1.0;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    return (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) * 1e-9;
}
