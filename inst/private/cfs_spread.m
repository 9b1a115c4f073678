function c = cfs_spread (c, n, default)
  % One entry for each of n channels: a single entry is repeated, none
  % gives the default.
  if (isempty (c))
    c = {default};
  end
  if (numel (c) == 1)
    c = repmat (c, 1, n);
  end
end
