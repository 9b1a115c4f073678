function cfs_check_record (doing, file)
  % Raises the library's recorded refusal, if there is one, as an error:
  % the commands that fill outputs through the library report nothing
  % themselves, so a failed description or value would otherwise read as
  % zeros or empty texts.
  [recorded, ~, ~, code] = tolvexan ('cfsFileError');
  if (recorded)
    cfs_fail ('read', doing, file, code);
  end
end
