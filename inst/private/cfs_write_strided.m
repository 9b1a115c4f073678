function cfs_write_strided (h, chan, channels, ks, s, raw, file)
  % Writes channels ks of data section s, whose elements lie apart
  % (spacing above the element size, for instance two channels
  % interleaved), through one image of the bytes they span: each channel's
  % stored bytes are put in their places and the image is written as
  % 16-bit words. Gaps are written as zeros, before the channels that lie
  % one after another are written over them.
  first = inf;
  last = 0;
  for k = ks
    t = cfs_types (channels(k).dataType);
    first = min (first, chan.startOffset(k));
    last = max (last, chan.startOffset(k) + (chan.points(k) - 1) * channels(k).spacing + t.size);
  end
  image = zeros (1, last - first, 'uint8');
  for k = ks
    t = cfs_types (channels(k).dataType);
    y = cfs_stored (double (chan.data{k}(:)'), t, chan.yScale(k), chan.yOffset(k), raw, true, ...
                    [k - 1, s], file);
    stored = reshape (typecast (feval (t.class, y), 'uint8'), t.size, []);
    at = chan.startOffset(k) - first + (0:numel (y) - 1) * channels(k).spacing;
    image(bsxfun (@plus, at + 1, (0:t.size - 1)')) = stored;
  end
  % An odd length ends with a word that repeats the byte before the last.
  words = double (typecast (image(1:2 * floor (end / 2)), 'int16'));
  r = tolvexan ('cfsWriteData', h, 0, first, 2, words);
  if (r >= 0 && mod (numel (image), 2) == 1)
    r = tolvexan ('cfsWriteData', h, 0, first + numel (image) - 2, 2, ...
                  double (typecast (image(end - 1:end), 'int16')));
  end
  if (r < 0)
    cfs_fail ('write', sprintf ('write data section %d into', s), file, r);
  end
end
