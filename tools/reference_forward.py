#!/usr/bin/python3
"""Reference forward pass of a Qwen2/Qwen3-style decoder in NumPy (float64).

Reads a model folder (config.json, model.safetensors or its shards) written
in the affine group-quantized layout or unquantized, runs the whole token
sequence at once with a causal mask and writes the logits of every position
as little-endian float32, row after row, to --out. With --kv-dtype f16 the
keys (after rotation) and values are rounded to IEEE half precision before
attention reads them, as an F16 cache would store them; with --float32 every
step computes in float32 instead, as a float runtime would. It shares no
code with the C++ runtime and exists to check it.
"""

import argparse
import json
import os
import struct

# One thread for the library's products: the tests run many references side
# by side, and one reference spread over every core took three times as long
# as on one (most of it the threads' own waiting).
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402


def read_safetensors(path):
    with open(path, "rb") as f:
        raw = f.read()
    (n,) = struct.unpack("<Q", raw[:8])
    header = json.loads(raw[8:8 + n])
    data = raw[8 + n:]
    out = {}
    for name, info in header.items():
        if name == "__metadata__":
            continue
        begin, end = info["data_offsets"]
        chunk = data[begin:end]
        shape = info["shape"]
        dtype = info["dtype"]
        if dtype == "BF16":
            bits = np.frombuffer(chunk, dtype="<u2").astype(np.uint32) << 16
            array = bits.view(np.float32)
        else:
            array = np.frombuffer(chunk, dtype={"F32": "<f4", "F16": "<f2", "U32": "<u4",
                                                "I32": "<i4"}[dtype])
        out[name] = array.reshape(shape)
    return out


def read_weights(folder):
    single = os.path.join(folder, "model.safetensors")
    if os.path.exists(single):
        return read_safetensors(single)
    with open(os.path.join(folder, "model.safetensors.index.json")) as f:
        index = json.load(f)
    weights = {}
    for file in sorted(set(index["weight_map"].values())):
        weights.update(read_safetensors(os.path.join(folder, file)))
    return weights


def dense(weights, prefix, quant, dtype=np.float64):
    w = weights[prefix + ".weight"]
    if prefix + ".scales" not in weights:
        return w.astype(dtype)
    bits, group = quant["bits"], quant["group_size"]
    per_word = 32 // bits
    mask = (1 << bits) - 1
    # Value j of a row sits in word j // per_word at bit offset bits * (j % per_word).
    shifts = (np.arange(per_word, dtype=np.uint32) * bits)
    q = (w[:, :, None] >> shifts[None, None, :]) & np.uint32(mask)
    q = q.reshape(w.shape[0], -1).astype(np.float64)
    scales = weights[prefix + ".scales"].astype(np.float64)
    biases = weights[prefix + ".biases"].astype(np.float64)
    q = q.reshape(w.shape[0], -1, group)
    return (q * scales[:, :, None] + biases[:, :, None]).reshape(w.shape[0], -1).astype(dtype)


def rms_norm(x, weight, eps):
    return x / np.sqrt(np.mean(x * x, axis=-1, keepdims=True) + eps) * weight


def rope(x, positions, theta):
    # x: [T, heads, d]; the first and second halves of each head form the pairs.
    d = x.shape[-1]
    inv = theta ** (-np.arange(0, d, 2, dtype=np.float64) / d)
    angles = positions[:, None] * inv[None, :]
    cos = np.cos(angles)[:, None, :].astype(x.dtype)
    sin = np.sin(angles)[:, None, :].astype(x.dtype)
    a, b = x[..., :d // 2], x[..., d // 2:]
    return np.concatenate([a * cos - b * sin, b * cos + a * sin], axis=-1)


def forward(folder, tokens, kv_dtype="f32", dtype=np.float64):
    with open(os.path.join(folder, "config.json")) as f:
        cfg = json.load(f)
    quant = cfg.get("quantization")
    weights = read_weights(folder)
    hidden = cfg["hidden_size"]
    heads = cfg["num_attention_heads"]
    kv_heads = cfg.get("num_key_value_heads", heads)
    head_dim = cfg.get("head_dim") or hidden // heads
    eps = cfg.get("rms_norm_eps", 1e-6)
    theta = cfg.get("rope_theta", 10000.0)
    qwen3 = cfg["model_type"] == "qwen3"
    vec = lambda name: weights[name].astype(dtype)
    lin = lambda prefix: dense(weights, prefix, quant, dtype)

    embedding = lin("model.embed_tokens")
    t = len(tokens)
    positions = np.arange(t, dtype=np.float64)
    h = embedding[np.array(tokens)]
    mask = np.triu(np.full((t, t), -np.inf, dtype=dtype), k=1)
    for i in range(cfg["num_hidden_layers"]):
        pre = "model.layers.%d." % i
        x = rms_norm(h, vec(pre + "input_layernorm.weight"), eps)
        proj = {}
        for name in ("q", "k", "v"):
            p = pre + "self_attn.%s_proj" % name
            y = x @ lin(p).T
            if p + ".bias" in weights:
                y = y + vec(p + ".bias")
            proj[name] = y
        q = proj["q"].reshape(t, heads, head_dim)
        k = proj["k"].reshape(t, kv_heads, head_dim)
        v = proj["v"].reshape(t, kv_heads, head_dim)
        if qwen3:
            q = rms_norm(q, vec(pre + "self_attn.q_norm.weight"), eps)
            k = rms_norm(k, vec(pre + "self_attn.k_norm.weight"), eps)
        q = rope(q, positions, theta)
        k = rope(k, positions, theta)
        if kv_dtype == "f16":
            k = k.astype(np.float16).astype(dtype)
            v = v.astype(np.float16).astype(dtype)
        group = heads // kv_heads
        out = np.zeros((t, heads, head_dim), dtype=dtype)
        for hd in range(heads):
            scores = q[:, hd, :] @ k[:, hd // group, :].T / dtype(np.sqrt(head_dim)) + mask
            scores = np.exp(scores - scores.max(axis=1, keepdims=True))
            scores /= scores.sum(axis=1, keepdims=True)
            out[:, hd, :] = scores @ v[:, hd // group, :]
        h = h + out.reshape(t, -1) @ lin(pre + "self_attn.o_proj").T
        x = rms_norm(h, vec(pre + "post_attention_layernorm.weight"), eps)
        gate = x @ lin(pre + "mlp.gate_proj").T
        up = x @ lin(pre + "mlp.up_proj").T
        # exp overflows to infinity for very negative gates, where SiLU is 0.
        with np.errstate(over="ignore"):
            act = gate / (dtype(1.0) + np.exp(-gate)) * up
        h = h + act @ lin(pre + "mlp.down_proj").T
    x = rms_norm(h, vec("model.norm.weight"), eps)
    head = embedding if cfg.get("tie_word_embeddings") else lin("lm_head")
    return x @ head.T


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--model", required=True)
    p.add_argument("--tokens", required=True, help="comma-separated token ids")
    p.add_argument("--out", required=True)
    p.add_argument("--kv-dtype", choices=("f32", "f16"), default="f32",
                   help="how the keys and values are stored between positions")
    p.add_argument("--float32", action="store_true",
                   help="compute in float32 rather than float64")
    args = p.parse_args()
    tokens = [int(s) for s in args.tokens.split(",") if s]
    logits = forward(args.model, tokens, args.kv_dtype,
                     np.float32 if args.float32 else np.float64)
    logits.astype("<f4").tofile(args.out)


if __name__ == "__main__":
    main()
