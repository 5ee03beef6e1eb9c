/* A host of libsegue as an installed copy serves it: lists the effects, then draws the
 * middle frame of each into small pictures of both pixel sizes, on a padded pitch, and
 * finishes it. Exits 1 on the first thing that is wrong, saying what. */
#include <segue/segue.h>

#include <stdio.h>
#include <string.h>

enum { WIDTH = 7, HEIGHT = 5, PAD = 8, PITCH = WIDTH * 4 + PAD, SIZE = PITCH * HEIGHT };

static int failed(const char* what, const char* effect, segue_status status) {
    fprintf(stderr, "%s %s: %s\n", what, effect, segue_status_message(status));
    return 1;
}

/* One effect at one pixel size: the frame at half its duration must change the picture,
 * and the final copy must leave the incoming picture in work, the padding as it was. */
static int draw_one(const segue_effect_info* info, uint32_t bits_per_pixel) {
    static uint8_t from[SIZE], to[SIZE], work[SIZE];
    for (size_t i = 0; i < SIZE; ++i) {
        from[i] = (uint8_t)(i * 7);
        to[i] = (uint8_t)(255 - i * 3);
        work[i] = from[i];
    }
    const uint32_t row_bytes = WIDTH * bits_per_pixel / 8;
    const segue_format format = {WIDTH, HEIGHT, bits_per_pixel, PITCH};
    segue_params params;
    segue_transition* transition = NULL;
    segue_status status = segue_params_default(info->effect, WIDTH, HEIGHT, &params);
    if (status != SEGUE_OK) return failed("default parameters of", info->name, status);
    status = segue_transition_create(&params, &format, &transition);
    if (status != SEGUE_OK) return failed("creating", info->name, status);
    status = segue_transition_draw(transition, segue_transition_duration_ms(transition) / 2, from, to, work);
    const int drew = memcmp(work, from, SIZE) != 0;
    if (status == SEGUE_OK) status = segue_transition_finish(transition, to, work);
    segue_transition_destroy(transition);
    if (status != SEGUE_OK) return failed("drawing", info->name, status);
    if (!drew) {
        fprintf(stderr, "%s, %u bits: the middle frame left the outgoing picture as it was\n", info->name,
                (unsigned)bits_per_pixel);
        return 1;
    }

    for (uint32_t y = 0; y < HEIGHT; ++y) {
        const uint8_t* row = work + y * PITCH;
        const uint8_t* expected = to + y * PITCH;
        if (memcmp(row, expected, row_bytes) != 0) {
            fprintf(stderr, "%s, %u bits: row %u is not the incoming picture's\n", info->name, (unsigned)bits_per_pixel,
                    (unsigned)y);
            return 1;
        }
        for (uint32_t x = row_bytes; x < PITCH; ++x) {
            if (row[x] != from[y * PITCH + x]) {
                fprintf(stderr, "%s, %u bits: the padding of row %u was written\n", info->name,
                        (unsigned)bits_per_pixel, (unsigned)y);
                return 1;
            }
        }
    }
    return 0;
}

int main(void) {
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", SEGUE_VERSION_MAJOR, SEGUE_VERSION_MINOR, SEGUE_VERSION_PATCH);
    if (strcmp(segue_version(), version) != 0) {
        fprintf(stderr, "the header says version %s, the library %s\n", version, segue_version());
        return 1;
    }
    const size_t count = segue_effect_count();
    /* The table ends where the numbers end: one past the last is no effect. */
    if (count == 0 || segue_effect_describe((segue_effect)count) != NULL) {
        fprintf(stderr, "%zu effects, and effect %zu is described too\n", count, count);
        return 1;
    }
    for (size_t i = 0; i < count; ++i) {
        const segue_effect_info* info = segue_effect_describe((segue_effect)i);
        if (info == NULL || info->name == NULL || info->effect != (segue_effect)i) {
            fprintf(stderr, "effect %zu has no description\n", i);
            return 1;
        }
        printf("%-10s %zu parameters  %s\n", info->name, info->parameter_count, info->description);
        if (draw_one(info, 16) != 0 || draw_one(info, 32) != 0) return 1;
    }
    printf("segue %s: every effect drew a frame and finished\n", segue_version());
    return 0;
}
