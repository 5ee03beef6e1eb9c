/* The native library's frames for the web tests to hold the WebAssembly ones to.
 *
 * Reads cases from standard input, one a line:
 *     EFFECT WIDTH HEIGHT BITS order|alone TIME[,TIME...] [NAME=VALUE...]
 * draws the frames at those times (in order into one work buffer started as the outgoing
 * picture, or each on its own; a pair easing=CURVE, written without spaces, sets the
 * transition's timing curve first) from the pictures that test_pictures.js makes, and prints
 * each frame's hash of colour bytes (FNV-1a over bytes 0 to 2 of a 32-bit pixel, both bytes
 * of a 16-bit one, no row padding), one line per case, hashes apart by spaces. A refused
 * case prints "error STATUS".
 *
 * Run as `native_frames table`, it prints the library's table instead, as JSON in the shape
 * of the web module's `effects` (every field of each effect's segue_effect_info, of each
 * parameter's segue_parameter_info and segue_parameter_details, and the effect's packing),
 * and every status that segue_status_message knows, with its name and message, and the named timing
 * curves.
 *
 * Run as `native_frames easing CURVE...`, it prints one line per curve: for each duration
 * of EASING_DURATIONS, the FNV-1a hash of e(t) (segue_easing_time, four bytes little-endian)
 * for every t from 0 to the duration + EASING_LATE, hashes apart by spaces; a refused curve
 * prints "error STATUS".
 */
#include <segue/segue.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void fill_picture(uint8_t* bytes, size_t count, uint32_t seed) {
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = (uint8_t)(x >> 24);
    }
}

static uint32_t frame_hash(const uint8_t* bytes, const segue_format* format) {
    uint32_t hash = 2166136261u;
    const uint32_t bytes_per_pixel = format->bits_per_pixel / 8;
    const uint32_t colour_bytes = bytes_per_pixel == 4 ? 3 : 2;
    for (uint32_t y = 0; y < format->height; ++y) {
        const uint8_t* row = bytes + (size_t)y * format->pitch;
        for (uint32_t x = 0; x < format->width; ++x) {
            for (uint32_t b = 0; b < colour_bytes; ++b) {
                hash ^= row[x * bytes_per_pixel + b];
                hash *= 16777619u;
            }
        }
    }
    return hash;
}

static const uint32_t EASING_DURATIONS[] = {1, 7, 1000, 4000};
enum { EASING_LATE = 16 };

static int print_easing_times(const char* curve) {
    for (size_t d = 0; d < sizeof EASING_DURATIONS / sizeof EASING_DURATIONS[0]; ++d) {
        uint32_t hash = 2166136261u;
        for (uint32_t t = 0; t <= EASING_DURATIONS[d] + EASING_LATE; ++t) {
            uint32_t eased = 0;
            const segue_status status = segue_easing_time(curve, EASING_DURATIONS[d], t, &eased);
            if (status != SEGUE_OK) {
                printf("error %d\n", (int)status);
                return 0;
            }
            for (int b = 0; b < 4; ++b) {
                hash ^= (eased >> (8 * b)) & 0xffu;
                hash *= 16777619u;
            }
        }
        printf(d == 0 ? "%08x" : " %08x", (unsigned)hash);
    }
    printf("\n");
    return 0;
}

static int run_case(char* line) {
    char* save = NULL;
    const char* name = strtok_r(line, " \t\n", &save);
    if (name == NULL) return 0;
    const uint32_t width = (uint32_t)strtoul(strtok_r(NULL, " \t\n", &save), NULL, 10);
    const uint32_t height = (uint32_t)strtoul(strtok_r(NULL, " \t\n", &save), NULL, 10);
    const uint32_t bits = (uint32_t)strtoul(strtok_r(NULL, " \t\n", &save), NULL, 10);
    const int alone = strcmp(strtok_r(NULL, " \t\n", &save), "alone") == 0;
    char* times = strtok_r(NULL, " \t\n", &save);

    segue_effect effect;
    segue_params params;
    const char* easing = NULL;
    segue_status status = segue_effect_find(name, &effect);
    if (status == SEGUE_OK) status = segue_params_default(effect, width, height, &params);
    for (char* pair; status == SEGUE_OK && (pair = strtok_r(NULL, " \t\n", &save)) != NULL;) {
        char* equals = strchr(pair, '=');
        if (equals == NULL) return 1;
        *equals = '\0';
        if (strcmp(pair, "easing") == 0) {
            easing = equals + 1;
        } else {
            status = segue_params_set(&params, pair, strtoll(equals + 1, NULL, 10));
        }
    }
    const uint32_t pitch = (width * (bits / 8) + 3) / 4 * 4;
    const segue_format format = {width, height, bits, pitch};
    const size_t size = (size_t)pitch * height;
    uint8_t* from = malloc(size + 1);
    uint8_t* to = malloc(size + 1);
    uint8_t* work = malloc(size + 1);
    if (from == NULL || to == NULL || work == NULL) return 1;
    fill_picture(from, size, 0x12345678u);
    fill_picture(to, size, 0x9ABCDEF1u);
    memcpy(work, from, size);

    segue_transition* transition = NULL;
    if (status == SEGUE_OK) status = segue_transition_create(&params, &format, &transition);
    if (status == SEGUE_OK && easing != NULL) status = segue_transition_set_easing(transition, easing);
    char* time_save = NULL;
    int first = 1;
    for (char* time = strtok_r(times, ",", &time_save); status == SEGUE_OK && time != NULL;
         time = strtok_r(NULL, ",", &time_save)) {
        const uint32_t ms = (uint32_t)strtoul(time, NULL, 10);
        status = alone ? segue_transition_draw_alone(transition, ms, from, to, work)
                       : segue_transition_draw(transition, ms, from, to, work);
        if (status == SEGUE_OK) printf(first ? "%08x" : " %08x", (unsigned)frame_hash(work, &format));
        first = 0;
    }
    if (status != SEGUE_OK) printf("%serror %d", first ? "" : " ", (int)status);
    printf("\n");
    segue_transition_destroy(transition);
    free(from);
    free(to);
    free(work);
    return 0;
}

static void print_json_string(const char* text) {
    if (text == NULL) {
        printf("null");
        return;
    }
    putchar('"');
    for (const unsigned char* c = (const unsigned char*)text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') {
            printf("\\%c", *c);
        } else if (*c < 0x20) {
            printf("\\u%04x", *c);
        } else {
            putchar(*c);
        }
    }
    putchar('"');
}

/* The enums' constants as the web module names them, or their numbers where it has none. */
static void print_default_source(segue_default_source source) {
    switch (source) {
        case SEGUE_DEFAULT_VALUE: printf("\"value\""); return;
        case SEGUE_DEFAULT_PICTURE_WIDTH: printf("\"pictureWidth\""); return;
        case SEGUE_DEFAULT_PICTURE_HEIGHT: printf("\"pictureHeight\""); return;
        default: printf("%d", (int)source); return;
    }
}

static void print_editor_scale(segue_editor_scale scale) {
    switch (scale) {
        case SEGUE_EDITOR_HIDDEN: printf("\"hidden\""); return;
        case SEGUE_EDITOR_GEOMETRIC: printf("\"geometric\""); return;
        case SEGUE_EDITOR_FRACTION_OF_WIDTH: printf("\"fractionOfWidth\""); return;
        case SEGUE_EDITOR_FRACTION_OF_HEIGHT: printf("\"fractionOfHeight\""); return;
        case SEGUE_EDITOR_FLAG: printf("\"flag\""); return;
        default: printf("%d", (int)scale); return;
    }
}

static int print_table(void) {
    printf("{\"effects\": [");
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const segue_effect_info* info = segue_effect_describe((segue_effect)e);
        if (info == NULL || info->effect != (segue_effect)e) return 1;
        printf(e == 0 ? "\n {\"name\": " : ",\n {\"name\": ");
        print_json_string(info->name);
        printf(", \"description\": ");
        print_json_string(info->description);
        printf(", \"packing\": ");
        print_json_string(segue_effect_packing((segue_effect)e));
        printf(", \"parameters\": [");
        for (size_t p = 0; p < info->parameter_count; ++p) {
            const segue_parameter_info* parameter = &info->parameters[p];
            const segue_parameter_details* details = segue_effect_parameter_details((segue_effect)e, p);
            if (details == NULL || strcmp(details->name, parameter->name) != 0) return 1;
            printf(p == 0 ? "\n  {\"name\": " : ",\n  {\"name\": ");
            print_json_string(parameter->name);
            printf(", \"meaning\": ");
            print_json_string(parameter->meaning);
            printf(", \"unit\": ");
            print_json_string(parameter->unit);
            printf(", \"default\": %lld, \"defaultText\": ", (long long)parameter->default_value);
            print_json_string(parameter->default_text);
            printf(", \"min\": %lld, \"max\": %lld", (long long)parameter->min_value, (long long)parameter->max_value);
            printf(", \"defaultSource\": ");
            print_default_source(details->default_source);
            printf(", \"editor\": {\"scale\": ");
            print_editor_scale(details->editor_scale);
            printf(", \"default\": %.17g, \"meaning\": ", details->editor_default);
            print_json_string(details->editor_meaning);
            printf("}, \"group\": ");
            print_json_string(details->group);
            printf(", \"groupMeaning\": ");
            print_json_string(details->group_meaning);
            printf(", \"exceeds\": ");
            print_json_string(details->exceeds);
            printf("}");
        }
        printf("]}");
    }
    /* Every number below 1000 that segue_status_message tells from a number that is none. */
    const char* unknown = segue_status_message(SEGUE_STATUS_MAX_ENUM);
    printf("],\n\"statuses\": [");
    int first = 1;
    for (int status = 0; status < 1000; ++status) {
        const char* message = segue_status_message((segue_status)status);
        if (strcmp(message, unknown) == 0) continue;
        printf(first ? "\n {\"status\": %d, \"name\": " : ",\n {\"status\": %d, \"name\": ", status);
        print_json_string(segue_status_name(status));
        printf(", \"message\": ");
        print_json_string(message);
        printf("}");
        first = 0;
    }
    printf("],\n\"easings\": [");
    for (size_t i = 0; i < segue_easing_count(); ++i) {
        printf(i == 0 ? "" : ", ");
        print_json_string(segue_easing_name(i));
    }
    printf("]}\n");
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "table") == 0) return print_table();
    if (argc >= 2 && strcmp(argv[1], "easing") == 0) {
        for (int i = 2; i < argc; ++i) {
            if (print_easing_times(argv[i]) != 0) return 1;
        }
        return 0;
    }
    char line[4096];
    while (fgets(line, sizeof line, stdin) != NULL) {
        if (run_case(line) != 0) return 1;
    }
    return 0;
}
