#!/usr/bin/python3
"""Writes a random-weight speech model folder ("asr" layout) for tests and benchmarks.

config.json with the encoder-decoder shape, model.safetensors with the tensor
names of converted checkpoints (optionally in the runtime's quantized layout),
and the real multilingual tokenizer files copied from --tokenizer, so that the
special-token ids (start of transcript, languages, tasks, timestamps) are
those of real checkpoints. Deterministic from the seed.

With --quantize-from FOLDER it instead rewrites a real checkpoint folder
(Hugging Face layout, safetensors) into --out with its linear layers in the
runtime's quantized layout (--bits, --group-size), everything else cast to
--dtype, and the tokenizer and generation files copied.
"""

import argparse
import json
import os
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_tiny_model import encode, store_matrix, write_safetensors  # noqa: E402
from reference_forward import read_weights  # noqa: E402

LINEAR_SUFFIXES = ("q_proj.weight", "k_proj.weight", "v_proj.weight", "out_proj.weight",
                   "fc1.weight", "fc2.weight", "embed_tokens.weight")


def quantize_folder(args):
    src = args.quantize_from
    with open(os.path.join(src, "config.json")) as f:
        config = json.load(f)
    tensors = {}
    for name, array in read_weights(src).items():
        if name == "proj_out.weight":  # the output head is tied to the embedding
            continue
        w = np.asarray(array, dtype=np.float32)
        if (args.bits and name.endswith(LINEAR_SUFFIXES) and w.ndim == 2
                and w.shape[1] % args.group_size == 0):
            store_matrix(tensors, name[:-len(".weight")], w, args.bits, args.group_size,
                         args.dtype)
        else:
            data, tag = encode(w, args.dtype)
            tensors[name] = (data, tag, w.shape)
    os.makedirs(args.out, exist_ok=True)
    write_safetensors(os.path.join(args.out, "model.safetensors"), tensors)
    if args.bits:
        config["quantization"] = {"group_size": args.group_size, "bits": args.bits}
    with open(os.path.join(args.out, "config.json"), "w") as f:
        json.dump(config, f, indent=1)
    for name in ("tokenizer.json", "tokenizer_config.json", "generation_config.json"):
        if os.path.exists(os.path.join(src, name)):
            shutil.copyfile(os.path.join(src, name), os.path.join(args.out, name))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--tokenizer", help="folder with tokenizer.json")
    p.add_argument("--quantize-from", help="a real checkpoint folder to rewrite")
    p.add_argument("--d", type=int, default=64)
    p.add_argument("--heads", type=int, default=4)
    p.add_argument("--encoder-layers", type=int, default=2)
    p.add_argument("--decoder-layers", type=int, default=2)
    p.add_argument("--ffn", type=int, default=0, help="0: 4 x d")
    p.add_argument("--mels", type=int, choices=[80, 128], default=80)
    p.add_argument("--vocab", type=int, default=51865)
    p.add_argument("--target-positions", type=int, default=448,
                   help="decoder context; the decoder writes at most half of it per window")
    p.add_argument("--dtype", choices=["f32", "f16", "bf16"], default="f32")
    p.add_argument("--bits", type=int, choices=[0, 4, 8], default=0)
    p.add_argument("--group-size", type=int, default=64)
    p.add_argument("--scale", type=float, default=0.15,
                   help="standard deviation of the random matrices")
    p.add_argument("--seed", type=int, default=7)
    args = p.parse_args()
    if args.quantize_from:
        quantize_folder(args)
        return
    if not args.tokenizer:
        p.error("--tokenizer is needed for a random model")

    d = args.d
    ffn = args.ffn or 4 * d
    rng = np.random.default_rng(args.seed)
    os.makedirs(args.out, exist_ok=True)
    tensors = {}

    def dense(name, shape, scale=None):
        w = rng.standard_normal(shape).astype(np.float32) * (args.scale if scale is None else scale)
        data, tag = encode(w, args.dtype)
        tensors[name] = (data, tag, shape)

    def linear(name, out, inp, bias=True):
        w = rng.standard_normal((out, inp)).astype(np.float32) * args.scale
        store_matrix(tensors, name, w, args.bits, args.group_size, args.dtype)
        if bias:
            dense(name + ".bias", (out,), 0.05)

    def norm(name):
        w = 1.0 + rng.standard_normal(d).astype(np.float32) * 0.1
        data, tag = encode(w, args.dtype)
        tensors[name + ".weight"] = (data, tag, (d,))
        dense(name + ".bias", (d,), 0.05)

    def attention(prefix):
        linear(prefix + ".q_proj", d, d)
        linear(prefix + ".k_proj", d, d, bias=False)
        linear(prefix + ".v_proj", d, d)
        linear(prefix + ".out_proj", d, d)

    dense("model.encoder.conv1.weight", (d, args.mels, 3), 0.1)
    dense("model.encoder.conv1.bias", (d,), 0.05)
    dense("model.encoder.conv2.weight", (d, d, 3), 0.1)
    dense("model.encoder.conv2.bias", (d,), 0.05)
    dense("model.encoder.embed_positions.weight", (1500, d), 0.1)
    for i in range(args.encoder_layers):
        p_ = f"model.encoder.layers.{i}"
        norm(p_ + ".self_attn_layer_norm")
        attention(p_ + ".self_attn")
        norm(p_ + ".final_layer_norm")
        linear(p_ + ".fc1", ffn, d)
        linear(p_ + ".fc2", d, ffn)
    norm("model.encoder.layer_norm")
    linear("model.decoder.embed_tokens", args.vocab, d, bias=False)
    dense("model.decoder.embed_positions.weight", (args.target_positions, d), 0.1)
    for i in range(args.decoder_layers):
        p_ = f"model.decoder.layers.{i}"
        norm(p_ + ".self_attn_layer_norm")
        attention(p_ + ".self_attn")
        norm(p_ + ".encoder_attn_layer_norm")
        attention(p_ + ".encoder_attn")
        norm(p_ + ".final_layer_norm")
        linear(p_ + ".fc1", ffn, d)
        linear(p_ + ".fc2", d, ffn)
    norm("model.decoder.layer_norm")
    write_safetensors(os.path.join(args.out, "model.safetensors"), tensors)

    config = {
        "model_type": "whisper", "d_model": d, "num_mel_bins": args.mels,
        "encoder_layers": args.encoder_layers, "decoder_layers": args.decoder_layers,
        "encoder_attention_heads": args.heads, "decoder_attention_heads": args.heads,
        "encoder_ffn_dim": ffn, "decoder_ffn_dim": ffn, "max_source_positions": 1500,
        "max_target_positions": args.target_positions, "vocab_size": args.vocab,
        "tie_word_embeddings": True,
    }
    if args.bits:
        config["quantization"] = {"group_size": args.group_size, "bits": args.bits}
    with open(os.path.join(args.out, "config.json"), "w") as f:
        json.dump(config, f, indent=1)
    for name in ("tokenizer.json", "tokenizer_config.json"):
        src = os.path.join(args.tokenizer, name)
        if os.path.exists(src):
            dst = os.path.join(args.out, name)
            shutil.copyfile(src, dst)
            os.chmod(dst, 0o644)


if __name__ == "__main__":
    main()
