#!/usr/bin/python3
"""NumPy reference of the speech model, in float64, for the runtime's tests.

Writes raw little-endian float32 files into --out:
  mel.f32      log-mel of the 30 s window at --seek (mels x 3000)
  encoder.f32  encoder output (1500 x d)
  logits.f32   decoder logits after each of --tokens (len x vocab), one
               causal pass over the whole token list
  filters.f32  the mel filter bank used (mels x 201)
The filter bank comes from --filters (an .npz holding mel_80 / mel_128) when
given, otherwise from the Slaney formulas written out here.
"""

import argparse
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_forward import dense, read_weights  # noqa: E402

N_FFT, HOP, FRAMES = 400, 160, 3000


def slaney_filters(mels, sr=16000):
    f_sp, min_log_hz = 200.0 / 3, 1000.0
    min_log_mel, log_step = min_log_hz / f_sp, math.log(6.4) / 27.0

    def to_mel(f):
        return min_log_mel + math.log(f / min_log_hz) / log_step if f >= min_log_hz else f / f_sp

    def to_hz(m):
        return min_log_hz * math.exp(log_step * (m - min_log_mel)) if m >= min_log_mel else f_sp * m

    pts = np.array([to_hz(x) for x in np.linspace(to_mel(0.0), to_mel(sr / 2), mels + 2)])
    freqs = np.linspace(0, sr / 2, N_FFT // 2 + 1)
    fdiff = np.diff(pts)
    ramps = pts[:, None] - freqs[None, :]
    lower = -ramps[:-2] / fdiff[:-1, None]
    upper = ramps[2:] / fdiff[1:, None]
    w = np.maximum(0, np.minimum(lower, upper))
    return w * (2.0 / (pts[2:] - pts[:-2]))[:, None]


def log_mel(samples, seek, filters):
    audio = np.concatenate([samples.astype(np.float64), np.zeros(N_FFT + HOP * FRAMES)])
    padded = np.concatenate([audio[1:N_FFT // 2 + 1][::-1], audio])  # reflect at the start
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(N_FFT) / N_FFT)
    frames = np.stack([padded[seek + t * HOP: seek + t * HOP + N_FFT] for t in range(FRAMES)])
    power = np.abs(np.fft.rfft(frames * window, axis=1)) ** 2
    mel = np.log10(np.maximum(filters @ power.T, 1e-10))
    return (np.maximum(mel, mel.max() - 8.0) + 4.0) / 4.0


def layer_norm(x, w, b):
    m = x.mean(-1, keepdims=True)
    v = ((x - m) ** 2).mean(-1, keepdims=True)
    return (x - m) / np.sqrt(v + 1e-5) * w + b


def gelu(x):
    from math import erf
    return 0.5 * x * (1 + np.vectorize(erf)(x / math.sqrt(2)))


def conv(x, w, b, stride):
    # x: channels x length; w: out x in x 3; padding 1.
    length = x.shape[1]
    xp = np.pad(x, ((0, 0), (1, 1)))
    cols = np.stack([xp[:, t * stride: t * stride + 3].reshape(-1) for t in range(length // stride)])
    return cols @ w.reshape(w.shape[0], -1).T + b


def attention(W, quant, prefix, x, kv, heads, causal):
    d = x.shape[1]
    hd = d // heads
    q = x @ dense(W, prefix + ".q_proj", quant).T + W[prefix + ".q_proj.bias"]
    k = kv @ dense(W, prefix + ".k_proj", quant).T
    v = kv @ dense(W, prefix + ".v_proj", quant).T + W[prefix + ".v_proj.bias"]
    out = np.zeros_like(q)
    for h in range(heads):
        s = slice(h * hd, (h + 1) * hd)
        scores = q[:, s] @ k[:, s].T / math.sqrt(hd)
        if causal:
            scores = scores + np.triu(np.full(scores.shape, -np.inf), 1)
        scores = np.exp(scores - scores.max(-1, keepdims=True))
        out[:, s] = (scores / scores.sum(-1, keepdims=True)) @ v[:, s]
    return out @ dense(W, prefix + ".out_proj", quant).T + W[prefix + ".out_proj.bias"]


def mlp(W, quant, prefix, x):
    h = gelu(x @ dense(W, prefix + ".fc1", quant).T + W[prefix + ".fc1.bias"])
    return h @ dense(W, prefix + ".fc2", quant).T + W[prefix + ".fc2.bias"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--model", required=True)
    p.add_argument("--audio", required=True, help="raw float32 16 kHz samples")
    p.add_argument("--seek", type=int, default=0, help="first sample of the window")
    p.add_argument("--tokens", default="")
    p.add_argument("--filters", default="")
    p.add_argument("--out", required=True)
    args = p.parse_args()

    with open(os.path.join(args.model, "config.json")) as f:
        cfg = json.load(f)
    quant = cfg.get("quantization")
    W = {k: (v if v.dtype == np.uint32 else v.astype(np.float64))
         for k, v in read_weights(args.model).items()}
    mels = cfg["num_mel_bins"]
    if args.filters:
        filters = np.load(args.filters)[f"mel_{mels}"].astype(np.float64)
    else:
        filters = slaney_filters(mels)
    samples = np.fromfile(args.audio, dtype="<f4")
    mel = log_mel(samples, args.seek, filters)

    heads = cfg["encoder_attention_heads"]
    x = gelu(conv(mel, W["model.encoder.conv1.weight"], W["model.encoder.conv1.bias"], 1).T)
    x = gelu(conv(x, W["model.encoder.conv2.weight"], W["model.encoder.conv2.bias"], 2))
    x = x + W["model.encoder.embed_positions.weight"]
    for i in range(cfg["encoder_layers"]):
        p_ = f"model.encoder.layers.{i}"
        h = layer_norm(x, W[p_ + ".self_attn_layer_norm.weight"], W[p_ + ".self_attn_layer_norm.bias"])
        x = x + attention(W, quant, p_ + ".self_attn", h, h, heads, False)
        h = layer_norm(x, W[p_ + ".final_layer_norm.weight"], W[p_ + ".final_layer_norm.bias"])
        x = x + mlp(W, quant, p_, h)
    enc = layer_norm(x, W["model.encoder.layer_norm.weight"], W["model.encoder.layer_norm.bias"])

    os.makedirs(args.out, exist_ok=True)
    mel.astype("<f4").tofile(os.path.join(args.out, "mel.f32"))
    filters.astype("<f4").tofile(os.path.join(args.out, "filters.f32"))
    enc.astype("<f4").tofile(os.path.join(args.out, "encoder.f32"))

    tokens = [int(t) for t in args.tokens.split(",") if t]
    if not tokens:
        return
    heads = cfg["decoder_attention_heads"]
    embed = dense(W, "model.decoder.embed_tokens", quant)
    x = embed[tokens] + W["model.decoder.embed_positions.weight"][:len(tokens)]
    for i in range(cfg["decoder_layers"]):
        p_ = f"model.decoder.layers.{i}"
        h = layer_norm(x, W[p_ + ".self_attn_layer_norm.weight"], W[p_ + ".self_attn_layer_norm.bias"])
        x = x + attention(W, quant, p_ + ".self_attn", h, h, heads, True)
        h = layer_norm(x, W[p_ + ".encoder_attn_layer_norm.weight"],
                       W[p_ + ".encoder_attn_layer_norm.bias"])
        x = x + attention(W, quant, p_ + ".encoder_attn", h, enc, heads, False)
        h = layer_norm(x, W[p_ + ".final_layer_norm.weight"], W[p_ + ".final_layer_norm.bias"])
        x = x + mlp(W, quant, p_, h)
    x = layer_norm(x, W["model.decoder.layer_norm.weight"], W["model.decoder.layer_norm.bias"])
    (x @ embed.T).astype("<f4").tofile(os.path.join(args.out, "logits.f32"))


if __name__ == "__main__":
    main()
