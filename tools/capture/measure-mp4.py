#!/usr/bin/env python3
"""How a frame of a captured video reads against the same frame's lossless picture.

    tools/capture/measure-mp4.py VIDEO FRAME PNG [--scale N]

VIDEO is a capture (MP4 or MKV), FRAME the index of a frame in it (from 0), PNG the 640x480
picture of that frame (the harness's --png-at, or a PNG capture), N the capture's --scale. Prints
the WCAG luminance contrast of the status lines' pure blue text against the background of their
rows (the mean text luminance against the mean background luminance, per line and over all three),
the text's mean colour, and the whole frame's PSNR and SSIM against the PNG (scaled by N with
sharp pixels). The frame is decoded twice: by the colour tags as a careful player does (BT.709,
studio range, chroma interpolated at full resolution) and by ffmpeg's defaults.

Needs python3 and ffmpeg only.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

# The three status lines: 8 rows each from these rows, up to 624 pixels wide.
LINES = (0, 11, 22)
LINE_HEIGHT, LINE_WIDTH = 8, 624
TEXT = (0, 0, 255)

DECODES = {
    "tagged": "scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int,format=rgb24",
    "default": "format=rgb24",
}


def linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


LINEAR = [linear(v) for v in range(256)]


def luminance(r, g, b):
    return 0.2126 * LINEAR[r] + 0.7152 * LINEAR[g] + 0.0722 * LINEAR[b]


def contrast(a, b):
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def ffmpeg(args, **kw):
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin"] + args, check=True, capture_output=True, **kw).stdout


def decode(video, frame, chain):
    return ffmpeg(["-i", video, "-map", "0:v", "-vf", f"select=eq(n\\,{frame}),{chain}", "-frames:v", "1",
                   "-f", "rawvideo", "-"])


def reference(png, scale):
    return ffmpeg(["-i", png, "-vf", f"scale=iw*{scale}:ih*{scale}:flags=neighbor,format=rgb24", "-f", "rawvideo",
                   "-"])


def size_of(video):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height",
                          "-of", "csv=p=0", video], check=True, capture_output=True, text=True).stdout
    w, h = out.strip().split(",")
    return int(w), int(h)


def status_contrast(ref, dec, width, scale):
    """(per line [(contrast, text colour)], overall contrast, overall text colour), or None when
    a line has no text"""
    lines = []
    all_text, all_ground = [], []
    colour_sum, colour_n = [0, 0, 0], 0
    for top in LINES:
        text, ground = [], []
        csum, cn = [0, 0, 0], 0
        for y in range(top * scale, (top + LINE_HEIGHT) * scale):
            for x in range(LINE_WIDTH * scale):
                i = (y * width + x) * 3
                r, g, b = dec[i], dec[i + 1], dec[i + 2]
                l = luminance(r, g, b)
                if tuple(ref[i:i + 3]) == TEXT:
                    text.append(l)
                    csum = [csum[0] + r, csum[1] + g, csum[2] + b]
                    cn += 1
                else:
                    ground.append(l)
        if not text:
            return None
        lines.append((contrast(sum(text) / len(text), sum(ground) / len(ground)),
                      tuple(round(c / cn) for c in csum)))
        all_text += text
        all_ground += ground
        colour_sum = [a + b for a, b in zip(colour_sum, csum)]
        colour_n += cn
    overall = contrast(sum(all_text) / len(all_text), sum(all_ground) / len(all_ground))
    return lines, overall, tuple(round(c / colour_n) for c in colour_sum)


def psnr_ssim(dec, ref, width, height):
    """The whole frame's PSNR (dB, over the three channels) and SSIM (ffmpeg's, all planes)."""
    error = sum((d - r) * (d - r) for d, r in zip(dec, ref))
    psnr = float("inf") if error == 0 else 10 * math.log10(255 * 255 * len(ref) / error)
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, data in (("decoded", dec), ("reference", ref)):
            paths.append(os.path.join(folder, name + ".rgb"))
            with open(paths[-1], "wb") as f:
                f.write(data)
        raw = ["-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", f"{width}x{height}"]
        out = subprocess.run(["ffmpeg", "-nostdin"] + raw + ["-i", paths[0]] + raw +
                             ["-i", paths[1], "-lavfi", "ssim", "-f", "null", "-"], capture_output=True, text=True)
    ssim = re.search(r"SSIM .*All:([0-9.]+)", out.stderr)
    if not ssim:
        sys.exit("measure-mp4: ffmpeg gave no SSIM:\n" + out.stderr)
    return psnr, float(ssim.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("video")
    parser.add_argument("frame", type=int)
    parser.add_argument("png")
    parser.add_argument("--scale", type=int, default=1)
    a = parser.parse_args()
    width, height = size_of(a.video)
    if (width, height) != (640 * a.scale, 480 * a.scale):
        sys.exit(f"measure-mp4: the video is {width}x{height}, not 640x480 times {a.scale}")
    ref = reference(a.png, a.scale)
    def describe(status):
        if status is None:
            return "no status lines"
        lines, overall, colour = status
        return f"status lines {overall:.2f}:1 ({', '.join(f'{c:.2f}' for c, _ in lines)}), text {colour}"

    print("picture:", describe(status_contrast(ref, ref, width, a.scale)))
    for name, chain in DECODES.items():
        dec = decode(a.video, a.frame, chain)
        psnr, ssim = psnr_ssim(dec, ref, width, height)
        print(f"{name}: {describe(status_contrast(ref, dec, width, a.scale))}, frame PSNR {psnr:.2f} dB, "
              f"SSIM {ssim:.4f}")


if __name__ == "__main__":
    main()
