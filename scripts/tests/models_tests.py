#!/usr/bin/python3
"""scripts/models against a loopback hub (fake_hub.py) serving tiny generated
models: a clean install, a cut connection, a corrupted byte, no server, a
second run, --verify after damage, a pinned digest, and plain http refused.

    models_tests.py [unittest arguments]   (KR_FIXTURES_DIR names the fixtures)
"""

import hashlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # the source tree stays as checked out
from fake_hub import COMMIT, FakeHub  # noqa: E402

MODELS = os.path.join(ROOT, "scripts", "models")
PYTHON = "/usr/bin/python3"
ASR = "tiny/whisper"
INSIGHT = "tiny/chat"


def fixtures():
    found = os.environ.get("KR_FIXTURES_DIR") or os.path.join(ROOT, "..", "shared", "fixtures")
    return os.path.normpath(found)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Shared:
    """What every case reads and none changes: the tiny models, the
    certificate. Made once per process."""

    made = None

    @classmethod
    def get(cls):
        if cls.made is None:
            cls.made = tempfile.mkdtemp(prefix="kr-models-tests-")
            root = os.path.join(cls.made, "hub")
            whisper = os.path.join(root, ASR)
            chat = os.path.join(root, INSIGHT)
            tokenizer = os.path.join(fixtures(), "tokenizers", "whisper", "hf-whisper-tiny")
            subprocess.run([PYTHON, os.path.join(ROOT, "tools", "make_tiny_whisper.py"),
                            "--out", whisper, "--tokenizer", tokenizer, "--d", "64",
                            "--target-positions", "64", "--dtype", "f16"], check=True)
            # A checkpoint as the hub keeps one: files the application does not
            # read are there too and must not be fetched.
            with open(os.path.join(whisper, "generation_config.json"), "w") as f:
                json.dump({"decoder_start_token_id": 50258}, f)
            with open(os.path.join(whisper, "README.md"), "w") as f:
                f.write("# tiny whisper\n")
            with open(os.path.join(whisper, "pytorch_model.bin"), "wb") as f:
                f.write(b"\0" * 2048)
            subprocess.run([PYTHON, os.path.join(ROOT, "tools", "make_tiny_model.py"),
                            "--out", chat, "--family", "qwen3", "--chat-template", "qwen3"],
                           check=True)
            cert, key = os.path.join(cls.made, "cert.pem"), os.path.join(cls.made, "key.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1"],
                           check=True, capture_output=True)
            cls.root, cls.cert, cls.key = root, cert, key
        return cls


class ModelsTests(unittest.TestCase):
    def setUp(self):
        self.shared = Shared.get()
        self.hub = FakeHub(self.shared.root, self.shared.cert, self.shared.key).start()
        self.addCleanup(self.hub.stop)
        self.work = tempfile.mkdtemp(prefix="kr-models-case-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.dest = os.path.join(self.work, "Models")

    def run_models(self, *extra, hub=None, named=True):
        env = dict(os.environ, SSL_CERT_FILE=self.shared.cert, HOME=self.work)
        env.pop("HF_ENDPOINT", None)
        models = ["--asr", ASR + "@main", "--insight", INSIGHT + "@main"] if named else []
        args = [PYTHON, MODELS, "--hub", hub or self.hub.url, *models, "--dest", self.dest, *extra]
        return subprocess.run(args, env=env, capture_output=True, text=True, timeout=300)

    def requests_for(self, name, repo=ASR):
        """The requests that carried bytes of one file of repo (its resolve
        address and its storage address)."""
        digest = sha256(os.path.join(self.shared.root, repo, name))
        return [r for r in self.hub.requests
                if (r[0].startswith(f"/{repo}/") and r[0].endswith("/" + name))
                or r[0] == "/storage/" + digest]

    def assertInstalled(self):
        for role, repo in (("asr", ASR), ("insight", INSIGHT)):
            self.assertTrue(os.path.isfile(os.path.join(self.dest, role, "config.json")), role)
        with open(os.path.join(self.dest, "models.lock.json")) as f:
            lock = json.load(f)
        self.assertEqual(lock["asr"]["commit"], COMMIT)
        self.assertEqual(lock["insight"]["repo"], INSIGHT)
        # Nothing of the download is left beside the folders.
        self.assertEqual(sorted(os.listdir(self.dest)), ["asr", "insight", "models.lock.json"])
        return lock

    def test_clean_install_verifies_converts_and_fetches_only_what_is_read(self):
        result = self.run_models()
        self.assertEqual(result.returncode, 0, result.stderr)
        lock = self.assertInstalled()
        # The language model is the hub's files, byte for byte.
        for name in os.listdir(os.path.join(self.shared.root, INSIGHT)):
            self.assertEqual(sha256(os.path.join(self.dest, "insight", name)),
                             sha256(os.path.join(self.shared.root, INSIGHT, name)), name)
        # The speech model was rewritten to the 8-bit layout; its tokenizer is
        # the hub's, and every installed file is in the lock with its digest.
        with open(os.path.join(self.dest, "asr", "config.json")) as f:
            config = json.load(f)
        self.assertEqual(config["quantization"]["bits"], 8)
        self.assertEqual(lock["asr"]["converted"], "8-bit")
        self.assertEqual(sha256(os.path.join(self.dest, "asr", "tokenizer.json")),
                         sha256(os.path.join(self.shared.root, ASR, "tokenizer.json")))
        for name, info in lock["asr"]["installed"].items():
            self.assertEqual(sha256(os.path.join(self.dest, "asr", name)), info["sha256"])
        self.assertEqual(lock["asr"]["source"]["model.safetensors"]["sha256"],
                         sha256(os.path.join(self.shared.root, ASR, "model.safetensors")))
        self.assertFalse(os.path.exists(os.path.join(self.dest, "asr.original")))
        paths = [r[0] for r in self.hub.requests]
        self.assertFalse([p for p in paths if p.endswith(("README.md", "pytorch_model.bin"))])
        # Progress names the file, its bytes, rate and time left.
        self.assertRegex(result.stderr, r"model\.safetensors: [\d.]+ [kM]?B of [\d.]+ [kM]?B, ")
        self.assertIn("left", result.stderr)

    def test_keep_original_keeps_the_downloaded_checkpoint(self):
        result = self.run_models("--keep-original")
        self.assertEqual(result.returncode, 0, result.stderr)
        kept = os.path.join(self.dest, "asr.original", "model.safetensors")
        self.assertEqual(sha256(kept),
                         sha256(os.path.join(self.shared.root, ASR, "model.safetensors")))

    def test_a_cut_at_half_resumes_with_one_more_request(self):
        self.hub.cut_once[ASR + "/model.safetensors"] = 0.5
        result = self.run_models()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertInstalled()
        self.assertIn("resuming", result.stderr)
        storage = [r for r in self.requests_for("model.safetensors")
                   if r[0].startswith("/storage/")]
        # The first answer, and one more that starts where the cut was.
        size = os.path.getsize(os.path.join(self.shared.root, ASR, "model.safetensors"))
        self.assertEqual(len(storage), 2, storage)
        self.assertIsNone(storage[0][1])
        self.assertEqual(storage[1][1], f"bytes={size // 2}-")

    def test_an_interrupted_run_resumes_in_the_next_run(self):
        # The first run gets half of the file, then the hub is down.
        self.hub.cut_once[ASR + "/model.safetensors"] = 0.5
        self.hub.down_after_cut = True
        first = self.run_models()
        self.assertNotEqual(first.returncode, 0)
        self.assertIn("HTTP 503", first.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dest, "asr")))
        self.hub.down = False
        del self.hub.requests[:]
        second = self.run_models()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertInstalled()
        size = os.path.getsize(os.path.join(self.shared.root, ASR, "model.safetensors"))
        storage = [r for r in self.requests_for("model.safetensors")
                   if r[0].startswith("/storage/")]
        self.assertEqual([r[1] for r in storage], [f"bytes={size // 2}-"])
        # The files that were complete before the cut are not fetched again.
        self.assertEqual(self.requests_for("config.json"), [])

    def test_a_corrupted_byte_is_refused_and_nothing_is_renamed_into_place(self):
        self.hub.corrupt.add(ASR + "/model.safetensors")
        result = self.run_models()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("model.safetensors: digest mismatch", result.stderr)
        self.assertIn(f"{self.hub.url}/{ASR}/resolve/{COMMIT}/model.safetensors", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dest, "asr")))
        staged = os.path.join(self.dest, ".asr.partial")
        self.assertFalse(os.path.exists(os.path.join(staged, "model.safetensors")))
        self.assertFalse(os.path.exists(os.path.join(staged, "model.safetensors.part")))
        # The other model is independent of it.
        self.assertTrue(os.path.isfile(os.path.join(self.dest, "insight", "config.json")))
        # The next run, with the hub serving the right bytes, completes.
        self.hub.corrupt.clear()
        self.assertEqual(self.run_models().returncode, 0)
        self.assertInstalled()

    def test_a_corrupted_small_file_is_refused_by_its_git_blob_id(self):
        self.hub.corrupt.add(ASR + "/config.json")
        result = self.run_models()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("config.json: digest mismatch: the hub states git-blob",
                      result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dest, "asr")))

    def test_no_server_says_no_network(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed = s.getsockname()[1]
        result = self.run_models(hub=f"https://127.0.0.1:{closed}")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no network", result.stderr)
        self.assertIn(f"https://127.0.0.1:{closed}/api/models/{ASR}", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dest, "asr")))

    def test_a_second_run_downloads_nothing(self):
        self.assertEqual(self.run_models("--check").returncode, 1)
        self.assertEqual(self.run_models().returncode, 0)
        # --check says so too, and asks the hub nothing.
        self.assertEqual(self.run_models("--check").returncode, 0)
        before = len(self.hub.requests)
        again = self.run_models()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(self.hub.requests[before:], [])
        self.assertIn("complete", again.stderr)
        # --verify recomputes the digests, and also needs no network.
        self.hub.stop()
        verified = self.run_models("--verify")
        self.assertEqual(verified.returncode, 0, verified.stderr)
        self.assertIn("verified", verified.stderr)

    def test_the_models_the_user_chose_count_as_installed(self):
        # Installed under other names than the defaults, as --asr/--insight do.
        self.assertEqual(self.run_models().returncode, 0)
        with open(os.path.join(self.dest, "models.lock.json")) as f:
            chosen = f.read()
        checked = self.run_models("--check", named=False)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertIn(f"{ASR}@main is complete", checked.stderr)
        # A plain run keeps them: nothing asked of the hub, the lock as it was.
        before = len(self.hub.requests)
        again = self.run_models(named=False)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(self.hub.requests[before:], [])
        with open(os.path.join(self.dest, "models.lock.json")) as f:
            self.assertEqual(f.read(), chosen)
        # One folder gone: --check fails for that one alone, and names it.
        shutil.rmtree(os.path.join(self.dest, "insight"))
        missing = self.run_models("--check", named=False)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("insight: ", missing.stderr)
        self.assertIn(f"{ASR}@main is complete", missing.stderr)

    def test_verify_reinstalls_a_folder_that_no_longer_matches(self):
        self.assertEqual(self.run_models().returncode, 0)
        path = os.path.join(self.dest, "insight", "model.safetensors")
        with open(path, "r+b") as f:
            f.seek(100)
            byte = f.read(1)
            f.seek(100)
            f.write(bytes([byte[0] ^ 0xFF]))
        # Without --verify the size still matches: nothing is fetched.
        before = len(self.hub.requests)
        self.assertEqual(self.run_models().returncode, 0)
        self.assertEqual(self.hub.requests[before:], [])
        result = self.run_models("--verify")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("model.safetensors no longer matches its digest", result.stderr)
        self.assertEqual(sha256(path),
                         sha256(os.path.join(self.shared.root, INSIGHT, "model.safetensors")))
        # A damaged folder with the hub gone: --verify fails and says why.
        with open(path, "r+b") as f:
            f.write(b"\0\0\0\0")
        self.hub.stop()
        failed = self.run_models("--verify")
        self.assertNotEqual(failed.returncode, 0)
        self.assertIn("no network", failed.stderr)

    def test_a_pinned_digest_refuses_other_bytes(self):
        # A hub that serves other bytes under a known model's name and revision
        # (a mirror gone wrong) is refused by the digest pinned here.
        repo = "openai/whisper-base"
        mirror = os.path.join(self.work, "mirror")
        shutil.copytree(os.path.join(self.shared.root, ASR), os.path.join(mirror, repo))
        shutil.copytree(os.path.join(self.shared.root, INSIGHT), os.path.join(mirror, INSIGHT))
        hub = FakeHub(mirror, self.shared.cert, self.shared.key).start()
        self.addCleanup(hub.stop)
        env = dict(os.environ, SSL_CERT_FILE=self.shared.cert, HF_ENDPOINT=hub.url)
        result = subprocess.run([PYTHON, MODELS, "--asr", repo, "--insight", INSIGHT,
                                 "--dest", self.dest], env=env, capture_output=True,
                                text=True, timeout=300)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("model.safetensors: digest mismatch: the pinned sha256 is 07cadb9f",
                      result.stderr)
        # The hub was found through HF_ENDPOINT, at the pinned commit.
        self.assertIn(f"/{repo}/resolve/8c1db9b51951100007a96a525d83a8ec81b3c237/config.json",
                      [r[0] for r in hub.requests])
        self.assertFalse(os.path.exists(os.path.join(self.dest, "asr")))

    def test_plain_http_is_refused_except_on_loopback(self):
        result = self.run_models(hub="http://models.example.org")
        self.assertEqual(result.returncode, 2)
        self.assertIn("plain http://, which is refused", result.stderr)
        # A loopback mirror without TLS is allowed (here nothing listens).
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed = s.getsockname()[1]
        loopback = self.run_models(hub=f"http://127.0.0.1:{closed}")
        self.assertIn("no network", loopback.stderr)

    def test_list_prints_the_known_models_with_sizes(self):
        result = subprocess.run([PYTHON, MODELS, "--list"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout,
                         r"openai/whisper-base@[0-9a-f]{40} \(default\)\n\s+[\d.]+ MB")
        self.assertIn("Qwen/Qwen3-1.7B-MLX-4bit@main (default)", result.stdout)


if __name__ == "__main__":
    unittest.main()
