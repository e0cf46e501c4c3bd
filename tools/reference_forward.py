#!/usr/bin/python3
"""Reference forward pass of a Qwen2/Qwen3-style decoder in NumPy (float64).

Reads a model folder (config.json, model.safetensors or its shards) written
in the affine group-quantized layout or unquantized, runs the whole token
sequence at once with a causal mask and writes the logits of every position
as little-endian float32, row after row, to --out; with --greedy it then
picks tokens greedily, one position at a time against the keys and values it
kept, and writes their logits' rows too. With --kv-dtype f16 the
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


class Decoder:
    """The model over a growing sequence: feed() runs the tokens given at the
    positions after those fed before, against the keys and values kept from
    them, and returns the logits of every token given."""

    def __init__(self, folder, kv_dtype="f32", dtype=np.float64):
        with open(os.path.join(folder, "config.json")) as f:
            cfg = json.load(f)
        self.cfg = cfg
        self.kv_dtype = kv_dtype
        self.dtype = dtype
        quant = cfg.get("quantization")
        weights = read_weights(folder)
        self.weights = weights
        hidden = cfg["hidden_size"]
        self.heads = cfg["num_attention_heads"]
        self.kv_heads = cfg.get("num_key_value_heads", self.heads)
        self.head_dim = cfg.get("head_dim") or hidden // self.heads
        self.eps = cfg.get("rms_norm_eps", 1e-6)
        self.theta = cfg.get("rope_theta", 10000.0)
        self.qwen3 = cfg["model_type"] == "qwen3"
        self.vec = lambda name: weights[name].astype(dtype)
        # Each matrix dequantized once, for every feed.
        matrices = {}

        def lin(prefix):
            if prefix not in matrices:
                matrices[prefix] = dense(weights, prefix, quant, dtype)
            return matrices[prefix]
        self.lin = lin
        self.embedding = self.lin("model.embed_tokens")
        layers = cfg["num_hidden_layers"]
        self.keys = [np.zeros((0, self.kv_heads, self.head_dim), dtype=dtype)] * layers
        self.values = list(self.keys)
        self.fed = 0

    def feed(self, tokens):
        dtype, heads, kv_heads, head_dim = self.dtype, self.heads, self.kv_heads, self.head_dim
        vec, lin, eps = self.vec, self.lin, self.eps
        t = len(tokens)
        positions = np.arange(self.fed, self.fed + t, dtype=np.float64)
        h = self.embedding[np.array(tokens)]
        # Row r sees the positions up to its own, fed + r.
        total = self.fed + t
        mask = np.triu(np.full((t, total), -np.inf, dtype=dtype), k=self.fed + 1)
        for i in range(self.cfg["num_hidden_layers"]):
            pre = "model.layers.%d." % i
            x = rms_norm(h, vec(pre + "input_layernorm.weight"), eps)
            proj = {}
            for name in ("q", "k", "v"):
                p = pre + "self_attn.%s_proj" % name
                y = x @ lin(p).T
                if p + ".bias" in self.weights:
                    y = y + vec(p + ".bias")
                proj[name] = y
            q = proj["q"].reshape(t, heads, head_dim)
            k = proj["k"].reshape(t, kv_heads, head_dim)
            v = proj["v"].reshape(t, kv_heads, head_dim)
            if self.qwen3:
                q = rms_norm(q, vec(pre + "self_attn.q_norm.weight"), eps)
                k = rms_norm(k, vec(pre + "self_attn.k_norm.weight"), eps)
            q = rope(q, positions, self.theta)
            k = rope(k, positions, self.theta)
            if self.kv_dtype == "f16":
                k = k.astype(np.float16).astype(dtype)
                v = v.astype(np.float16).astype(dtype)
            k = self.keys[i] = np.concatenate([self.keys[i], k])
            v = self.values[i] = np.concatenate([self.values[i], v])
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
        self.fed = total
        x = rms_norm(h, vec("model.norm.weight"), eps)
        head = self.embedding if self.cfg.get("tie_word_embeddings") else lin("lm_head")
        return x @ head.T


def forward(folder, tokens, kv_dtype="f32", dtype=np.float64):
    return Decoder(folder, kv_dtype, dtype).feed(tokens)


def greedy(folder, prompt, steps, kv_dtype="f32", dtype=np.float64):
    """The tokens picked greedily after the prompt, each from the logits of
    the tokens before it, and those logits: every prompt position's, then
    one row per pick but the last (the same rows forward() gives for the
    prompt and the picks)."""
    decoder = Decoder(folder, kv_dtype, dtype)
    rows = [decoder.feed(prompt)]
    picks = []
    while True:
        picks.append(int(np.argmax(rows[-1][-1])))
        if len(picks) == steps:
            return picks, np.concatenate(rows)
        rows.append(decoder.feed(picks[-1:]))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--model", required=True)
    p.add_argument("--tokens", required=True, help="comma-separated token ids")
    p.add_argument("--out", required=True)
    p.add_argument("--kv-dtype", choices=("f32", "f16"), default="f32",
                   help="how the keys and values are stored between positions")
    p.add_argument("--float32", action="store_true",
                   help="compute in float32 rather than float64")
    p.add_argument("--greedy", type=int, default=0,
                   help="pick this many tokens greedily after --tokens, one at a time against "
                        "the keys and values kept, and write them to --picks")
    p.add_argument("--picks", help="where --greedy writes its tokens, as comma-separated ids")
    args = p.parse_args()
    tokens = [int(s) for s in args.tokens.split(",") if s]
    dtype = np.float32 if args.float32 else np.float64
    if args.greedy > 0:
        if not args.picks:
            p.error("--greedy needs --picks")
        picks, logits = greedy(args.model, tokens, args.greedy, args.kv_dtype, dtype)
        with open(args.picks, "w") as f:
            f.write("".join("%d," % t for t in picks))
    else:
        logits = forward(args.model, tokens, args.kv_dtype, dtype)
    logits.astype("<f4").tofile(args.out)


if __name__ == "__main__":
    main()
